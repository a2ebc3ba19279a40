/*
 * Checks a feedback form against the name and e-mail requirements and hands it to the client's
 * sender as JSON. When the sender refuses the post or reports failure, the feedback is written
 * instead as a plain-text file in the "Feedback" folder below the client's data folder. The Done
 * callback learns whether it was sent, the saved file's path, and the sending error.
 */
#include "ReportFeedbackManager.h"

#include "ReportClient.h"
#include "ReportSender.h"

#include <QDateTime>
#include <QDir>
#include <QJsonObject>
#include <QRegularExpression>

ReportFeedbackManager::ReportFeedbackManager(ReportClient* client)
    : QObject(client)
    , m_client(client)
{
}

bool ReportFeedbackManager::isComplete(const Feedback& feedback) const
{
    // One "@", nothing empty on either side and no whitespace anywhere: "a@b" matches, "a b@c" and
    // "a@b@c" do not.
    static const QRegularExpression address(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    const QString name = feedback.name.trimmed();
    const QString email = feedback.email.trimmed();
    if (feedback.message.trimmed().isEmpty())
        return false;
    if (m_requireName == RequirementRequired && name.isEmpty())
        return false;
    if (m_requireEmail == RequirementRequired && email.isEmpty())
        return false;
    // A given address is checked even when the e-mail requirement is off; an empty one always
    // passes here.
    return email.isEmpty() || address.match(email).hasMatch();
}

QString ReportFeedbackManager::feedbackFolder() const
{
    return QDir(m_client->dataFolder()).filePath(QStringLiteral("Feedback"));
}

void ReportFeedbackManager::submit(const Feedback& feedback, Done done)
{
    const QJsonObject body{{QStringLiteral("type"), QStringLiteral("feedback")},
                           {QStringLiteral("appIdentifier"), m_client->appIdentifier()},
                           {QStringLiteral("version"), QStringLiteral(VELMO_VERSION)},
                           {QStringLiteral("name"), feedback.name.trimmed()},
                           {QStringLiteral("email"), feedback.email.trimmed()},
                           {QStringLiteral("message"), feedback.message}};
    // The feedback is captured by value, so it can still be saved after the form that supplied it
    // is gone.
    const bool queued = m_client->sender()->post(body, [this, feedback, done](bool ok, const QString& error) {
        if (ok) {
            done(true, QString(), QString());
            return;
        }
        qWarning().noquote() << "feedback not sent:" << error;
        QString saveError;
        done(false, save(feedback, &saveError), error);
    });
    // A refused post saves at once and reports an empty error; the save's own reason is only
    // logged, by save(), and an empty path tells the caller it failed.
    if (!queued) {
        QString saveError;
        done(false, save(feedback, &saveError), QString());
    }
}

QString ReportFeedbackManager::save(const Feedback& feedback, QString* error) const
{
    // A header of name, e-mail, UTC ISO date and version, a blank line, then the message,
    // untrimmed.
    const QString text = QStringLiteral("Name: %1\nE-mail: %2\nDate: %3\nVersion: %4\n\n%5\n")
                             .arg(feedback.name.trimmed(), feedback.email.trimmed(),
                                  QDateTime::currentDateTimeUtc().toString(Qt::ISODate),
                                  QStringLiteral(VELMO_VERSION), feedback.message);
    const QString path = ReportClient::writeNewFile(feedbackFolder(), QStringLiteral("feedback-"),
                                                    QStringLiteral(".txt"), text.toUtf8(), error);
    if (path.isEmpty())
        qWarning().noquote() << "feedback lost:" << *error;
    return path;
}
