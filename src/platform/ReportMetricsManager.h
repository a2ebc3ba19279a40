#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

class ReportClient;

// The client's usage-metrics manager: an event goes to the reporting endpoint
// when one is set, else (or when sending fails) it is kept as a line of JSON
// in the data folder's "usage-events.jsonl".
class ReportMetricsManager : public QObject {
    Q_OBJECT
public:
    explicit ReportMetricsManager(ReportClient* client);

    void trackEvent(const QString& name, const QVariantMap& properties, const QVariantMap& measurements);
    QString keptEventsPath() const;

private:
    void keep(const QByteArray& line);
    ReportClient* m_client;
};
