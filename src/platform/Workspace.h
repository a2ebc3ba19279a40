#pragma once

#include <QString>
#include <QUrl>

// Opens links, folders and shows files in the file manager. The application
// uses the desktop's; tests install a recording one so nothing opens.
class Workspace {
public:
    virtual ~Workspace() = default;

    // Only https links are opened; anything else answers false.
    virtual bool openURL(const QUrl& url) = 0;
    // Opens a folder in the file manager.
    virtual bool openFolder(const QString& path) = 0;
    // Shows a file selected in a file manager window.
    virtual bool selectFile(const QString& path) = 0;

    // True for the links the program may open: https with a host.
    static bool isOpenableLink(const QUrl& url);
};

// The desktop's: QDesktopServices, and the freedesktop FileManager1 interface
// over the session bus to show a file selected (its folder opens when no file
// manager answers).
class DesktopWorkspace : public Workspace {
public:
    bool openURL(const QUrl& url) override;
    bool openFolder(const QString& path) override;
    bool selectFile(const QString& path) override;
};
