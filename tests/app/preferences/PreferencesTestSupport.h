#pragma once

#include "AppTestFakes.h"
#include "FileChooser.h"
#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QDir>
#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

// Fakes and settings helpers shared by the preferences tests.
namespace prefstest {

// Answers every folder panel at once with `answer` (empty: cancelled).
class FolderChooser : public FileChooser {
public:
    void chooseFiles(QWidget*, const QStringList&, Answer answer) override { answer({}); }
    void chooseFolder(QWidget*, Answer answer) override { answer({}); }
    void chooseFolders(QWidget*, const QString& title, bool multiple, Answer answer) override
    {
        asked << title;
        severalAllowed << multiple;
        answer(this->answer);
    }
    QStringList answer;
    QStringList asked;
    QList<bool> severalAllowed;
};

using RecordingWorkspace = testsupport::FakeWorkspace;

inline QString key(const char* name)
{
    return QString::fromLatin1(name);
}

inline UserDefaults& defaults()
{
    return UserDefaults::standardUserDefaults();
}

// The settings as a later launch reads them: the store's file as written,
// read from a new file of its own (Qt keeps the typed values of a file it has
// open, so reopening the same file would not show what the disk holds).
inline void reopenFromDisk(const testsupport::SettingsSandbox& sandbox)
{
    static int generation = 0;
    defaults().synchronize();
    const QString copy = sandbox.path(QStringLiteral("launch%1.ini").arg(++generation));
    ASSERT_TRUE(QFile::copy(defaults().storePath(), copy));
    UserDefaults::useStoreFile(copy);
    defaults().registerDefaults(GlobalRes::registeredDefaults());
}

// A store file written by hand (INI text), as a launch finds it.
inline void useStoreText(const testsupport::SettingsSandbox& sandbox, const QByteArray& iniText)
{
    static int generation = 0;
    const QString path = sandbox.path(QStringLiteral("written%1.ini").arg(++generation));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\n" + iniText);
    file.close();
    UserDefaults::useStoreFile(path);
    defaults().registerDefaults(GlobalRes::registeredDefaults());
}

// The raw text of a key's line in the store file, after a synchronize.
inline QByteArray storedLine(const char* name)
{
    defaults().synchronize();
    QFile file(defaults().storePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(name) + '='))
            return line;
    }
    return {};
}

// "BookmarksKey" as a list of texts (a bare text is a list of one).
inline QStringList bookmarks()
{
    return defaults().objectForKey(key(SettingsKeys::BookmarksKey)).toStringList();
}

// A folder made in the sandbox.
inline QString folder(const testsupport::SettingsSandbox& sandbox, const QString& name)
{
    const QString path = sandbox.path(name);
    EXPECT_TRUE(QDir().mkpath(path));
    return path;
}

} // namespace prefstest
