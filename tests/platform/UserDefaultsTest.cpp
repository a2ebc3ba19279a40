#include "HostilePaths.h"
#include "LogCapture.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <future>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(UserDefaults, RegisteredDefaultAnswersUntilAValueIsStored)
{
    QTemporaryDir dir;
    // In a folder that the first save makes.
    const QString ini = dir.filePath("Velmo/settings.ini");
    {
        UserDefaults defaults(ini);
        defaults.registerDefaults({{"Count", 2}, {"Name", "x"}});
        EXPECT_EQ(defaults.integerForKey("Count"), 2);
        EXPECT_FALSE(defaults.hasStoredValue("Count"));
        EXPECT_FALSE(defaults.objectForKey("Absent").isValid());

        defaults.setObject("Count", 5);
        EXPECT_EQ(defaults.integerForKey("Count"), 5);
        EXPECT_TRUE(defaults.synchronize());
    }
    {
        // A new process sees the stored value but not the registration.
        UserDefaults again(ini);
        EXPECT_EQ(again.integerForKey("Count"), 5);
        EXPECT_FALSE(again.objectForKey("Name").isValid());
        again.registerDefaults({{"Count", 2}});
        again.removeObjectForKey("Count");
        EXPECT_EQ(again.integerForKey("Count"), 2);
    }
}

namespace {

using testsupport::describePath;
using testsupport::endsWithin;
using testsupport::LogCapture;

// The user's configuration folder and the system's point into dir for the
// life of the object: the default store reads and writes there.
class ConfigFolders {
public:
    explicit ConfigFolders(const QTemporaryDir& dir)
        : m_home(qgetenv("XDG_CONFIG_HOME"))
        , m_dirs(qgetenv("XDG_CONFIG_DIRS"))
        , m_hadDirs(qEnvironmentVariableIsSet("XDG_CONFIG_DIRS"))
    {
        QDir().mkpath(dir.filePath("config/Velmo"));
        QDir().mkpath(dir.filePath("system"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(dir.filePath("system")));
    }
    ~ConfigFolders()
    {
        qputenv("XDG_CONFIG_HOME", m_home);
        if (m_hadDirs)
            qputenv("XDG_CONFIG_DIRS", m_dirs);
        else
            qunsetenv("XDG_CONFIG_DIRS");
    }

private:
    QByteArray m_home, m_dirs;
    bool m_hadDirs;
};

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The files QSettings reads beside the user's settings file still answer, in
// its order, for what the settings file does not hold; only the settings file
// is written.
TEST(UserDefaults, SideFilesAnswerForWhatTheSettingsFileDoesNotHold)
{
    QTemporaryDir dir;
    const ConfigFolders folders(dir);
    EXPECT_EQ(UserDefaults::defaultStorePath(), dir.filePath("config/Velmo/Velmo Converter.ini"));
    EXPECT_EQ(UserDefaults::defaultSideFiles(),
              QStringList({dir.filePath("config/Velmo.ini"), dir.filePath("system/Velmo/Velmo Converter.ini"),
                           dir.filePath("system/Velmo.ini")}));
    testsupport::writeFile(dir.filePath("config/Velmo/Velmo Converter.ini"), "[General]\nA=settings\n");
    testsupport::writeFile(dir.filePath("config/Velmo.ini"), "[General]\nA=organisation\nB=organisation\n");
    QDir().mkpath(dir.filePath("system/Velmo"));
    testsupport::writeFile(dir.filePath("system/Velmo/Velmo Converter.ini"), "[General]\nB=system\nC=system\n");
    testsupport::writeFile(dir.filePath("system/Velmo.ini"), "[General]\nC=system organisation\nD=system organisation\n");

    UserDefaults defaults;
    defaults.registerDefaults({{"D", "registered"}, {"E", "registered"}});
    EXPECT_EQ(defaults.stringForKey("A"), "settings");
    EXPECT_EQ(defaults.stringForKey("B"), "organisation");
    EXPECT_EQ(defaults.stringForKey("C"), "system");
    EXPECT_EQ(defaults.stringForKey("D"), "system organisation");
    EXPECT_EQ(defaults.stringForKey("E"), "registered");
    EXPECT_TRUE(defaults.hasStoredValue("D"));
    EXPECT_FALSE(defaults.hasStoredValue("E"));

    defaults.setObject("B", "changed");
    defaults.removeObjectForKey("A");
    EXPECT_EQ(defaults.stringForKey("A"), "organisation");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(QSettings(defaults.storePath(), QSettings::IniFormat).value("B").toString(), "changed");
    EXPECT_FALSE(QSettings(defaults.storePath(), QSettings::IniFormat).contains("A"));
    EXPECT_EQ(contents(dir.filePath("config/Velmo.ini")), "[General]\nA=organisation\nB=organisation\n");
}

// Something other than a regular file of a sane size at the settings file,
// at its lock or at the organisation-wide file beside it: start-up and a
// save end within a bound, the thing is left as it was, and one log line
// says what was not read or not saved. A lock that another process holds
// is not waited for.
TEST(UserDefaults, HostileSettingsFilesAreNeitherWaitedOnNorReadWhole)
{
    enum class Outcome {
        DefaultsInMemory, // the settings file is not read, nor written
        NotSaved,         // read as usual; the change stays in memory
        SideFileSkipped,  // read and saved as usual without that file
    };
    const struct {
        const char* what;
        const char* path; // below the temporary folder
        Outcome outcome;
        const char* logged;
    } targets[] = {
        {"the settings file", "config/Velmo/Velmo Converter.ini", Outcome::DefaultsInMemory,
         "not read, and left as it is"},
        {"its lock", "config/Velmo/Velmo Converter.ini.lock", Outcome::NotSaved,
         "not saved, the changes are kept for the next save"},
        {"the organisation-wide file", "config/Velmo.ini", Outcome::SideFileSkipped, "Velmo.ini is "},
    };
    struct Row {
        const char* what;
        std::optional<testsupport::Hostile> kind; // none: the lock is held by another process
    };
    QList<Row> rows;
    for (const auto& c : testsupport::kHostileCases)
        rows.append({c.what, c.kind});
    rows.append({"held by another process", std::nullopt});

    for (const auto& target : targets) {
        for (const Row& row : rows) {
            const bool isLock = target.outcome == Outcome::NotSaved;
            if (!row.kind && !isLock)
                continue;
            SCOPED_TRACE(std::string(target.what) + ": " + row.what);
            QTemporaryDir dir;
            const ConfigFolders folders(dir);
            const QString settings = dir.filePath("config/Velmo/Velmo Converter.ini");
            const QString hostile = dir.filePath(target.path);
            if (target.outcome != Outcome::DefaultsInMemory)
                testsupport::writeFile(settings, "[General]\nKept=old\n");
            QString why;
            QLockFile holder(hostile);
            if (row.kind)
                ASSERT_TRUE(testsupport::makeHostile(*row.kind, hostile, &why)) << why.toStdString();
            else
                ASSERT_TRUE(holder.tryLock(0));
            const QString before = describePath(hostile);

            LogCapture log;
            QString read, inMemory;
            bool saved = false;
            const bool ended = endsWithin(
                20000,
                [&] {
                    UserDefaults defaults;
                    defaults.registerDefaults({{"Kept", "registered"}});
                    read = defaults.stringForKey("Kept");
                    defaults.setObject("Kept", "new");
                    saved = defaults.synchronize();
                    inMemory = defaults.stringForKey("Kept");
                },
                [&] { testsupport::releaseFifoReaders({hostile, hostile + ".target"}); });
            EXPECT_TRUE(ended);
            if (!ended)
                continue;

            EXPECT_EQ(describePath(hostile), before);
            EXPECT_EQ(inMemory, "new");
            EXPECT_TRUE(log.contains(target.logged)) << log.lines().join('\n').toStdString();
            switch (target.outcome) {
            case Outcome::DefaultsInMemory:
                EXPECT_EQ(read, "registered");
                EXPECT_FALSE(saved);
                break;
            case Outcome::NotSaved:
                EXPECT_EQ(read, "old");
                EXPECT_FALSE(saved);
                EXPECT_EQ(contents(settings), "[General]\nKept=old\n");
                break;
            case Outcome::SideFileSkipped:
                EXPECT_EQ(read, "old");
                EXPECT_TRUE(saved);
                EXPECT_EQ(contents(settings), "[General]\nKept=new\n");
                break;
            }
        }
    }
}

// The settings file's lock as other programs leave it: held with flock (as
// `flock -o -x` does) or left behind empty by a holder that has ended. A
// change is kept in memory and readable from any thread meanwhile, the store
// saves it by itself once the lock is free (no further call), and a later
// start reads it; a change that still cannot be saved when the store ends is
// named in the log.
TEST(UserDefaults, ASaveUnderTheLockLandsOnceTheLockIsFree)
{
    enum class Lock {
        LeftBehind,    // an empty lock file that nobody holds, seconds old
        HeldThenFreed, // held when the change is made, let go afterwards
        HeldPastTheEnd // held until the store has ended
    };
    const struct {
        const char* what;
        Lock lock;
        const char* afterRestart;
    } cases[] = {
        {"an empty lock file left behind", Lock::LeftBehind, "new"},
        {"held by another program, then let go", Lock::HeldThenFreed, "new"},
        {"held until the store ends", Lock::HeldPastTheEnd, "old"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString ini = dir.filePath("Velmo/Velmo Converter.ini");
        const QString lockPath = ini + ".lock";
        ASSERT_TRUE(QDir().mkpath(dir.filePath("Velmo")));
        testsupport::writeFile(ini, "[General]\nKept=old\nOther=1\n");
        const int holder = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(holder, 0);
        if (c.lock == Lock::LeftBehind) {
            // Younger than Qt's own stale time (30 s).
            const struct timespec secondsAgo[2] = {{::time(nullptr) - 5, 0}, {::time(nullptr) - 5, 0}};
            ASSERT_EQ(::futimens(holder, secondsAgo), 0);
            ::close(holder);
        } else {
            ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
        }

        LogCapture log;
        {
            UserDefaults defaults(ini, {});
            defaults.setObject("Kept", "new");
            // Another thread reads the change while its save waits.
            EXPECT_EQ(std::async(std::launch::async, [&] { return defaults.stringForKey("Kept"); }).get(), "new");
            if (c.lock != Lock::LeftBehind) {
                EXPECT_FALSE(defaults.synchronize());
                EXPECT_EQ(contents(ini), "[General]\nKept=old\nOther=1\n");
            }
            if (c.lock == Lock::HeldThenFreed)
                ::close(holder); // the empty lock file stays
            if (c.lock != Lock::HeldPastTheEnd) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return contents(ini).contains("Kept=new"); },
                                            testsupport::kLongWaitMs));
            }
            EXPECT_EQ(defaults.stringForKey("Kept"), "new");
        }
        if (c.lock == Lock::HeldPastTheEnd) {
            EXPECT_TRUE(log.contains("not saved at quit, these changes are lost: Kept"))
                << log.lines().join('\n').toStdString();
            ::close(holder);
        }
        UserDefaults restarted(ini, {});
        EXPECT_EQ(restarted.stringForKey("Kept"), c.afterRestart);
        EXPECT_EQ(restarted.integerForKey("Other"), 1);
    }
}
