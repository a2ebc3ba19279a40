#include "SettingsFileWriter.h"

#include "ProcessTempFolder.h"
#include "RegularFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QScopeGuard>
#include <QSettings>

namespace {

bool refused(const QString& path, qint64 maxBytes, QString* why)
{
    QString what;
    if (RegularFileReader::look(path, maxBytes, &what) != RegularFileReader::Look::Refused)
        return false;
    *why = QStringLiteral("%1 is %2").arg(path, what);
    return true;
}

// What the file holds now; nothing when it cannot be read by the rules.
std::optional<QByteArray> currentText(const QString& path, QString* why)
{
    QString what;
    switch (RegularFileReader::look(path, SettingsFileWriter::kMaxStoreBytes, &what)) {
    case RegularFileReader::Look::Absent:
        return QByteArray();
    case RegularFileReader::Look::Refused:
        break;
    case RegularFileReader::Look::Usable:
        if (std::optional<QByteArray> text = RegularFileReader::read(path, SettingsFileWriter::kMaxStoreBytes, &what))
            return text;
        break;
    }
    *why = QStringLiteral("%1 is %2").arg(path, what);
    return std::nullopt;
}

// The text with the changes merged in, as QSettings writes it: QSettings
// does the merge on a private copy, whose own lock nobody else knows.
std::optional<QByteArray> mergedText(const QByteArray& current, const SettingsFileWriter::Changes& changes,
                                     QString* why)
{
    const QString copy = ProcessTempFolder::makeFile(QStringLiteral("settings"), QStringLiteral(".ini"));
    if (copy.isEmpty()) {
        *why = QStringLiteral("no private temporary file for the merge");
        return std::nullopt;
    }
    const auto removeCopy = qScopeGuard([&copy] { ProcessTempFolder::removeTree(copy); });
    {
        QFile file(copy);
        if (!file.open(QIODevice::WriteOnly) || file.write(current) != current.size() || !file.flush()) {
            *why = QStringLiteral("%1 cannot be written: %2").arg(copy, file.errorString());
            return std::nullopt;
        }
    }
    {
        QSettings merged(copy, QSettings::IniFormat);
        for (const auto& [key, value] : changes) {
            if (value.isValid())
                merged.setValue(key, value);
            else
                merged.remove(key);
        }
        merged.sync();
        if (merged.status() != QSettings::NoError) {
            *why = QStringLiteral("the merged settings cannot be written to %1").arg(copy);
            return std::nullopt;
        }
    }
    QString what;
    std::optional<QByteArray> text = RegularFileReader::read(copy, SettingsFileWriter::kMaxStoreBytes, &what);
    if (!text)
        *why = QStringLiteral("the merged settings are %1").arg(what);
    return text;
}

} // namespace

SettingsFileWriter::Result SettingsFileWriter::write(const QString& path, const Changes& changes, QString* why)
{
    if (refused(path, kMaxStoreBytes, why))
        return Result::Refused;
    // The folder is made first, as QSettings would.
    const QFileInfo store(path);
    if (!QDir().mkpath(store.absolutePath())) {
        *why = QStringLiteral("the folder %1 cannot be made").arg(store.absolutePath());
        return Result::Refused;
    }
    const QString lockPath = store.absoluteFilePath() + QStringLiteral(".lock");
    if (refused(lockPath, kMaxLockBytes, why))
        return Result::Refused;
    // Qt breaks a lock file that looks stale (its process is gone, or it is
    // older than the stale time) only while it can take the file's flock,
    // which a live holder keeps: a left-behind file goes, a held one stays.
    QLockFile lock(lockPath);
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(0)) {
        const bool held = lock.error() == QLockFile::LockFailedError;
        *why = held ? QStringLiteral("%1 is held by another process").arg(lockPath)
                    : QStringLiteral("%1 cannot be taken").arg(lockPath);
        return held ? Result::Held : Result::Refused;
    }
    // From here to the end the file is ours: nobody writes it in between.
    const std::optional<QByteArray> current = currentText(path, why);
    if (!current)
        return Result::Refused;
    const std::optional<QByteArray> merged = mergedText(*current, changes, why);
    if (!merged)
        return Result::Refused;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*merged) != merged->size() || !file.commit()) {
        *why = QStringLiteral("%1 cannot be written: %2").arg(path, file.errorString());
        return Result::Refused;
    }
    return Result::Written;
}
