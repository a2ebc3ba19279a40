/*
 * Records usage events: each event becomes a JSON object that is posted through the client's
 * sender. When the sender has no usable endpoint, or the post later fails, the same object is
 * appended as one compact line to a file in the client's data folder.
 */
#include "ReportMetricsManager.h"

#include "ReportClient.h"
#include "ReportSender.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

// Parented to the client, so the client outlives this object and m_client stays valid for its
// whole life.
ReportMetricsManager::ReportMetricsManager(ReportClient* client)
    : QObject(client)
    , m_client(client)
{
}

QString ReportMetricsManager::keptEventsPath() const
{
    return QDir(m_client->dataFolder()).filePath(QStringLiteral("usage-events.jsonl"));
}

void ReportMetricsManager::trackEvent(const QString& name, const QVariantMap& properties,
                                      const QVariantMap& measurements)
{
    const QJsonObject event{{QStringLiteral("type"), QStringLiteral("event")},
                            {QStringLiteral("appIdentifier"), m_client->appIdentifier()},
                            {QStringLiteral("name"), name},
                            {QStringLiteral("properties"), QJsonObject::fromVariantMap(properties)},
                            {QStringLiteral("measurements"), QJsonObject::fromVariantMap(measurements)},
                            {QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
    // The line is made before posting so both failure roads keep the same bytes, with the same
    // time stamp.
    const QByteArray line = QJsonDocument(event).toJson(QJsonDocument::Compact);
    const bool queued = m_client->sender()->post(event, [this, line](bool ok, const QString&) {
        if (!ok)
            keep(line);
    });
    // False means no usable endpoint and the callback never runs, so the event is kept here; a
    // queued post is kept only by the callback on failure, never twice.
    if (!queued)
        keep(line);
}

void ReportMetricsManager::keep(const QByteArray& line)
{
    if (!QDir().mkpath(m_client->dataFolder()))
        return;
    QFile file(keptEventsPath());
    // The owner-only permissions apply when the file is created; Append keeps the lines already
    // there.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        file.write(line + '\n');
    else
        qWarning().noquote() << "usage event lost: cannot write" << file.fileName();
}
