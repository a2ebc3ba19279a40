/*
 * Tests KTMediaAdder, which turns files and folders into media items. The static helpers strip an
 * extension and add "(n)" to names already taken. A run either walks on the calling thread or in
 * the background, and reports its items and failures through one finished signal. addAndWait
 * starts a run in either mode, waits for finished and unpacks both of its arguments. The runs work
 * in a settings sandbox on clips made by testsupport::makeMedia.
 */
#include "KTMediaAdder.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds the two arguments of one finished emission.
struct Added {
    QList<KTMediaPtr> items;
    QList<KTMediaAddFailure> failures;
};

enum class Walk { Here, InBackground };

// The spy is made before the run starts, so an emission during addPaths itself is still caught.
Added addAndWait(KTMediaAdder& adder, const QStringList& paths, const QStringList& taken = {}, Walk walk = Walk::Here)
{
    QSignalSpy done(&adder, &KTMediaAdder::finished);
    // addPaths answers -1 when it refuses a batch (see the busy adder below), so any non-negative
    // result counts as started.
    if (walk == Walk::Here)
        EXPECT_GE(adder.addPaths(paths, taken), 0);
    else
        EXPECT_TRUE(adder.addPathsInBackground(paths, taken));
    // If the wait times out, the spy stays empty and an empty Added is returned, so the caller
    // fails on its checks instead of crashing on first().
    EXPECT_TRUE(done.wait(60000));
    Added added;
    if (!done.isEmpty()) {
        added.items = done.first().at(0).value<QList<KTMediaPtr>>();
        added.failures = done.first().at(1).value<QList<KTMediaAddFailure>>();
    }
    return added;
}

QStringList namesOf(const QList<KTMediaPtr>& items)
{
    QStringList names;
    for (const KTMediaPtr& item : items)
        names << item->strOutFileName();
    return names;
}

} // namespace

TEST(KTMediaAdderNames, UniqueWithinTheListAndTheBatch)
{
    struct Case {
        QString base;
        QStringList taken;
        QString name;
    };
    // The base is used as it stands unless taken; otherwise the smallest free "(n)" from 1 is
    // appended. Taken {"clip", "clip(1)"} gives "clip(2)", while "Clip" does not block "clip".
    const Case cases[] = {
        {"clip", {}, "clip"},
        {"clip", {"clip"}, "clip(1)"},
        {"clip", {"clip", "clip(1)"}, "clip(2)"},
        {"clip", {"clip(1)"}, "clip"},
        {"clip", {"Clip"}, "clip"}, // case counts
        {"clip(1)", {"clip(1)"}, "clip(1)(1)"},
        // Names are kept as given, also those that look like place markers.
        {"x%1y%2z", {"x%1y%2z"}, "x%1y%2z(1)"},
        {"%2F..%2F", {"%2F..%2F"}, "%2F..%2F(1)"},
        {"a%L1b", {"a%L1b", "a%L1b(1)"}, "a%L1b(2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KTMediaAdder::uniqueOutputName(c.base, c.taken), c.name) << c.taken.join(',').toStdString();
}

TEST(KTMediaAdderNames, TheNameIsTheFileNameWithoutItsExtension)
{
    // Only the last extension is removed, and only after a dot that is not the first character of
    // the file name. So "a.b.mkv" gives "a.b", ".mp4" stays whole and "..mp4" gives ".".
    const std::pair<const char*, const char*> cases[] = {
        {"/in/clip.mp4", "clip"},
        {"/in/a.b.mkv", "a.b"},
        {"/in/.mp4", ".mp4"}, // a leading dot is part of the name
        {"/in/.clip.mov", ".clip"},
        {"/in/..mp4", "."},
        {"/in/noext", "noext"},
        {"/in/trailing.", "trailing"},
        {"/in.d/clip", "clip"}, // a dot in the folder is not an extension
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(KTMediaAdder::outputNameForFile(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

// A folder and a file given together: the folder gives its media files at any
// depth, the file is taken whatever its extension; the failures say why, and
// two files named alike get names of their own.
TEST(KTMediaAdderRun, AddsFoldersAndFilesAndNamesTheFailures)
{
    testsupport::SettingsSandbox sandbox;
    QDir root(sandbox.path("in"));
    ASSERT_TRUE(root.mkpath("deep/er"));
    // Both clips are named x, and with "x" taken they become x(1) and x(2) in no fixed order,
    // hence the sort.
    testsupport::makeMedia(root.filePath("x.mkv"), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});
    testsupport::makeMedia(root.filePath("deep/er/x.AVI"), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});
    QFile text(root.filePath("deep/notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not media");
    text.close();
    // Ends in a media extension, so the walk picks it up, but its bytes fail to load; its failure
    // must name the file.
    QFile fake(root.filePath("fake.mp4"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write(QByteArray(2048, 'x'));
    fake.close();
    // Given directly, so it is taken despite an extension the walk would not pick up; its name
    // becomes "sound".
    const QString single = sandbox.path("sound.data");
    testsupport::makeMedia(single, {"-f", "lavfi", "-i", "sine=duration=1", "-f", "wav"});
    const QString missing = sandbox.path("gone.mp4");

    for (const Walk walk : {Walk::Here, Walk::InBackground}) {
        SCOPED_TRACE(walk == Walk::Here ? "walked here" : "walked in the background");
        KTMediaAdder adder;
        // With thumbnails off, items must still get an output extension from a profile (checked
        // below).
        adder.setMakesThumbnails(false);
        const Added added = addAndWait(adder, {root.path(), single, missing}, {"x"}, walk);

        QStringList files;
        for (const KTMediaPtr& item : added.items)
            files << QFileInfo(item->filePath()).fileName();
        files.sort();
        EXPECT_EQ(files, (QStringList{"sound.data", "x.AVI", "x.mkv"}));
        QStringList names = namesOf(added.items);
        names.sort();
        EXPECT_EQ(names, (QStringList{"sound", "x(1)", "x(2)"}));
        // Only the folder given is listed, not the subfolders the walk entered.
        EXPECT_EQ(adder.walkedFolders(), QStringList{root.path()});
        for (const KTMediaPtr& item : added.items)
            EXPECT_FALSE(item->strOutFileExt().isEmpty()) << "filled from a profile";

        // notes.txt is skipped without a failure, leaving only the missing file and the fake clip.
        ASSERT_EQ(added.failures.size(), 2);
        QMap<QString, QString> reasons;
        for (const KTMediaAddFailure& f : added.failures)
            reasons.insert(QFileInfo(f.path).fileName(), f.reason);
        EXPECT_TRUE(reasons.value("gone.mp4").contains("No such file")) << reasons.value("gone.mp4").toStdString();
        EXPECT_TRUE(reasons.value("fake.mp4").contains("fake.mp4")) << reasons.value("fake.mp4").toStdString();
        EXPECT_FALSE(adder.isRunning());
    }
}

// A batch walked in the background runs from the call on: a second one is
// refused, a cancel before the walk ends adds nothing, and an adder that goes
// while its walk runs takes the walk with it.
TEST(KTMediaAdderRun, ABackgroundWalkCanBeCancelledOrDropped)
{
    testsupport::SettingsSandbox sandbox;
    QDir root(sandbox.path("in"));
    ASSERT_TRUE(root.mkpath("."));
    testsupport::makeMedia(root.filePath("x.mkv"), {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=1"});

    KTMediaAdder adder;
    QSignalSpy done(&adder, &KTMediaAdder::finished);
    ASSERT_TRUE(adder.addPathsInBackground({root.path()}, {}));
    EXPECT_TRUE(adder.isRunning());
    // While a background walk runs, both entry points refuse a new batch.
    EXPECT_FALSE(adder.addPathsInBackground({root.path()}, {}));
    EXPECT_EQ(adder.addPaths({root.path()}, {}), -1);
    // A cancel still ends with finished, but carries no items.
    adder.cancel();
    ASSERT_TRUE(done.wait(60000));
    EXPECT_TRUE(done.first().at(0).value<QList<KTMediaPtr>>().isEmpty());
    EXPECT_FALSE(adder.isRunning());

    // The same adder takes the next batch whole.
    const Added again = addAndWait(adder, {root.path()}, {}, Walk::InBackground);
    EXPECT_EQ(again.items.size(), 1);

    // Dropping an adder mid-walk must not emit finished afterwards; processEvents delivers
    // anything queued, and the spy stays empty.
    auto gone = std::make_unique<KTMediaAdder>();
    QSignalSpy never(gone.get(), &KTMediaAdder::finished);
    ASSERT_TRUE(gone->addPathsInBackground({root.path()}, {}));
    gone.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(never.isEmpty());
}

TEST(KTMediaAdderRun, NothingToAddEndsEmpty)
{
    testsupport::SettingsSandbox sandbox;
    ASSERT_TRUE(QDir().mkpath(sandbox.path("empty")));
    KTMediaAdder adder;
    // Uses the default arguments: no taken names, walked on the calling thread.
    const Added added = addAndWait(adder, {sandbox.path("empty")});
    EXPECT_TRUE(added.items.isEmpty());
    EXPECT_TRUE(added.failures.isEmpty());
    EXPECT_FALSE(adder.isRunning());
}
