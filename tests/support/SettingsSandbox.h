#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// For the life of the object: the settings store is a file in a temporary
// folder with the application's registered defaults, the home folder is a
// folder beside it, and the video and audio output folders are "video" and
// "audio" in there too.
class SettingsSandbox {
public:
    SettingsSandbox();
    ~SettingsSandbox();
    SettingsSandbox(const SettingsSandbox&) = delete;
    SettingsSandbox& operator=(const SettingsSandbox&) = delete;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString videoFolder() const { return path("video"); }
    QString audioFolder() const { return path("audio"); }

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
