/*
 * Checks links and opens links, folders and files the desktop's way: a link must pass
 * isOpenableLink before it reaches QDesktopServices, and selectFile asks the session bus's
 * FileManager1 service first, falling back to opening the file's folder.
 */
#include "Workspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>

bool Workspace::isOpenableLink(const QUrl& url)
{
    // An empty userInfo refuses any link that carries a user name or password.
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty()
        && url.userInfo().isEmpty();
}

bool DesktopWorkspace::openURL(const QUrl& url)
{
    return isOpenableLink(url) && QDesktopServices::openUrl(url);
}

bool DesktopWorkspace::openFolder(const QString& path)
{
    if (!QFileInfo(path).isDir())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

bool DesktopWorkspace::selectFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()} << QString();
    // Blocks up to 3000 ms; an error reply or a timeout falls back to opening the folder.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 3000);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    return openFolder(info.absolutePath());
}
