#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class ReportFeedbackManager;
class ReportMetricsManager;
class ReportSender;

// Our small crash, feedback and usage reporting client. Configured with the
// application's identifier at the reporting service and started once per run:
// starting installs the crash handler, whose reports land in the application's
// data folder. Reports are sent only to the https endpoint named in the
// settings (ReportSender); without one they are kept. Main thread only.
class ReportClient : public QObject {
    Q_OBJECT
public:
    // The process-wide client, made on first use.
    static ReportClient& sharedManager();

    explicit ReportClient(QObject* parent = nullptr);
    ~ReportClient() override;

    void configure(const QString& appIdentifier);
    QString appIdentifier() const { return m_appIdentifier; }

    // Installs the crash handler and, with automatic sending on, sends the
    // reports kept from earlier crashes.
    void start();
    bool isStarted() const { return m_started; }

    // The crash manager's automatic sending of crash reports.
    void setAutoSendCrashReports(bool on);
    bool autoSendCrashReports() const { return m_autoSend; }

    // Sends each kept crash report to the endpoint; one the endpoint took is
    // removed, the others stay. Nothing happens without an endpoint.
    void sendPendingCrashReports();
    QStringList pendingCrashReports() const;

    ReportMetricsManager* metricsManager() const { return m_metrics; }
    ReportFeedbackManager* feedbackManager() const { return m_feedback; }
    ReportSender* sender() const { return m_sender; }

    // The application's data folder (tests inject one); crash reports, kept
    // usage figures and saved feedback live below it.
    void setDataFolder(const QString& folder);
    QString dataFolder() const;
    QString crashReportFolder() const;

    // Writes data into a new file of its own in folder (made 0700), named
    // prefix + time stamp [+ counter] + suffix, mode 0600. Empty on failure.
    static QString writeNewFile(const QString& folder, const QString& prefix, const QString& suffix,
                                const QByteArray& data, QString* error = nullptr);

Q_SIGNALS:
    // After sendPendingCrashReports has heard back about every report.
    void pendingCrashReportsHandled(int sent, int kept);

private:
    QString m_appIdentifier;
    QString m_dataFolder;
    bool m_started = false;
    bool m_autoSend = false;
    QSet<QString> m_inFlight; // crash reports being sent now
    ReportSender* m_sender;
    ReportMetricsManager* m_metrics;
    ReportFeedbackManager* m_feedback;
};
