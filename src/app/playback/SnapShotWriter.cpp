/*
 * Static helpers that pick the snapshot folder from the settings (falling back to the default and
 * storing it), build a file name from an output name and a time, and write bytes in full through
 * QSaveFile.
 */
#include "SnapShotWriter.h"

#include "GlobalFun.h"
#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

QString SnapShotWriter::snapshotFolder()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString key = QLatin1String(SettingsKeys::AppSnapShotFolderKey);
    const QString stored = defaults.stringForKey(key);
    const QFileInfo info(stored);
    if (!stored.isEmpty() && info.isDir() && info.isWritable())
        return stored;
    const QString fallback = GlobalRes::defaultSnapshotPath();
    // mkpath also creates missing parent folders. The default is stored so the next call finds it
    // under the key.
    QDir().mkpath(fallback);
    defaults.setObject(key, fallback);
    return fallback;
}

QString SnapShotWriter::snapshotFileName(const QString& outFileName, double seconds)
{
    if (outFileName.trimmed().isEmpty())
        return QString();
    QString name = outFileName;
    // Example: "a/b" at 65 seconds gives "a_b_" followed by the time text with its colons turned
    // into underscores, then ".jpg".
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    QString time = GlobalFun::getTimeStringBySecond(seconds);
    time.replace(QLatin1Char(':'), QLatin1Char('_'));
    return QStringLiteral("%1_%2.jpg").arg(name, time);
}

bool SnapShotWriter::writeSnapshot(const QString& path, const QByteArray& jpegData)
{
    if (path.isEmpty() || jpegData.isEmpty())
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is cancelled, leaving any existing file untouched; commit puts the new file in
    // place.
    if (file.write(jpegData) != jpegData.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
