/*
 * Keeps a process-wide reporting client that owns the sender, the usage-figures manager and the
 * feedback manager. start() installs the crash handler into the "CrashReports" folder below the
 * data folder, and, when automatic sending is on, sends the reports left by earlier runs. Sending
 * reads each report with a size cap, posts it as JSON through the sender, removes it once the
 * endpoint accepts it, and emits one signal after every report has an outcome. writeNewFile()
 * saves data under a fresh, never-overwritten name and is shared with the feedback manager.
 */
#include "ReportClient.h"

#include "CrashHandler.h"
#include "ReportFeedbackManager.h"
#include "ReportMetricsManager.h"
#include "RegularFileReader.h"
#include "ReportSender.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QStandardPaths>

#include <memory>

namespace {
// A crash report is a few kilobytes; a larger file is no report of ours.
constexpr qint64 kMaxReportBytes = 1024 * 1024;
} // namespace

ReportClient& ReportClient::sharedManager()
{
    // The instance is made on first call and never destroyed.
    static ReportClient* const instance = new ReportClient();
    return *instance;
}

// The three helpers take the client as their parent and are deleted with it.
ReportClient::ReportClient(QObject* parent)
    : QObject(parent)
    , m_sender(new ReportSender(this))
    , m_metrics(new ReportMetricsManager(this))
    , m_feedback(new ReportFeedbackManager(this))
{
}

ReportClient::~ReportClient() = default;

void ReportClient::configure(const QString& appIdentifier)
{
    m_appIdentifier = appIdentifier;
}

void ReportClient::setDataFolder(const QString& folder)
{
    m_dataFolder = folder;
}

QString ReportClient::dataFolder() const
{
    if (!m_dataFolder.isEmpty())
        return m_dataFolder;
    // Without an injected folder, the standard per-application data location is used, as resolved
    // at the time of the call.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString ReportClient::crashReportFolder() const
{
    return QDir(dataFolder()).filePath(QStringLiteral("CrashReports"));
}

void ReportClient::start()
{
    // A failed install is only logged; the client still counts as started.
    if (!CrashHandler::install(crashReportFolder(), QByteArrayLiteral(VELMO_VERSION)))
        qWarning().noquote() << "crash reports: cannot use the folder" << crashReportFolder();
    m_started = true;
    if (m_autoSend)
        sendPendingCrashReports();
}

void ReportClient::setAutoSendCrashReports(bool on)
{
    m_autoSend = on;
    // Turning sending on before start() only records the choice; start() sends then.
    if (on && m_started)
        sendPendingCrashReports();
}

QStringList ReportClient::pendingCrashReports() const
{
    const QDir dir(crashReportFolder());
    QStringList paths;
    // Matches the crash handler's prefix-star-suffix names, regular files only with links skipped,
    // sorted by name; a missing folder yields an empty list.
    const QStringList names = dir.entryList(
        {QString::fromLatin1(CrashHandler::kReportPrefix) + QLatin1Char('*') + QString::fromLatin1(CrashHandler::kReportSuffix)},
        QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QString& name : names)
        paths << dir.filePath(name);
    return paths;
}

void ReportClient::sendPendingCrashReports()
{
    // A report already on its way is not sent a second time.
    QStringList reports = pendingCrashReports();
    // Skipping reports still in m_inFlight lets repeated calls overlap without posting the same
    // file twice.
    reports.removeIf([this](const QString& path) { return m_inFlight.contains(path); });
    if (reports.isEmpty() || ReportSender::endpoint().isEmpty())
        return;
    // Each report reaches finishOne exactly once, through a read failure, a refused post, or the
    // sender's callback, so left reaches 0 once. With three reports, one unreadable, one accepted
    // and one failed, the signal carries (1, 2).
    struct Tally {
        int left, sent = 0, kept = 0;
    };
    // The tally is shared because every callback copies finishOne and may run after this function
    // has returned.
    auto tally = std::make_shared<Tally>(Tally{static_cast<int>(reports.size())});
    auto finishOne = [this, tally](bool sent) {
        ++(sent ? tally->sent : tally->kept);
        if (--tally->left == 0)
            Q_EMIT pendingCrashReportsHandled(tally->sent, tally->kept);
    };
    for (const QString& path : reports) {
        const std::optional<QByteArray> report = RegularFileReader::read(path, kMaxReportBytes);
        // An unreadable or oversized report is counted as kept and left in place.
        if (!report) {
            finishOne(false);
            continue;
        }
        const QJsonObject body{{QStringLiteral("type"), QStringLiteral("crash")},
                               {QStringLiteral("appIdentifier"), m_appIdentifier},
                               {QStringLiteral("report"), QString::fromUtf8(*report)}};
        m_inFlight.insert(path);
        const bool queued = m_sender->post(body, [this, path, finishOne](bool ok, const QString& error) {
            m_inFlight.remove(path);
            if (ok)
                QFile::remove(path);
            else
                qWarning().noquote() << "crash report kept, sending failed:" << error;
            finishOne(ok);
        });
        if (!queued) {
            m_inFlight.remove(path);
            finishOne(false);
        }
    }
}

QString ReportClient::writeNewFile(const QString& folder, const QString& prefix, const QString& suffix,
                                   const QByteArray& data, QString* error)
{
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(folder);
        return {};
    }
    // Makes the folder owner-only (0700), even when it already existed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    // Up to 1000 names per second-resolution time stamp: prefix + stamp, then prefix + stamp +
    // "-1" and so on, before suffix.
    for (int n = 0; n < 1000; ++n) {
        const QString name = prefix + stamp + (n ? QStringLiteral("-%1").arg(n) : QString()) + suffix;
        QFile file(QDir(folder).filePath(name));
        // NewOnly fails when the name is taken, so no existing file is overwritten; a taken name
        // moves on to the next counter, and any other failure ends the attempts.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            if (file.exists())
                continue;
            break;
        }
        // A short write or failed flush removes the partial file, so no truncated file is left
        // behind.
        if (file.write(data) != data.size() || !file.flush()) {
            file.close();
            file.remove();
            break;
        }
        return file.fileName();
    }
    if (error)
        *error = QStringLiteral("cannot write a file in %1").arg(folder);
    return {};
}
