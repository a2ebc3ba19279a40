#include "TestSupport.h"
#include "UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <QSize>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

const QString kBatch = QStringLiteral(VELMO_BIN_DIR "/velmo-batch");

class BatchConvert : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home()));
        ASSERT_TRUE(QDir().mkpath(out()));
        qputenv("VELMO_HOME", QFile::encodeName(home()));
    }
    void TearDown() override { qunsetenv("VELMO_HOME"); }
    QString home() const { return dir.filePath("home"); }
    QString out() const { return dir.filePath("out"); }
    QString clip(const QString& name, int seconds = 2)
    {
        const QString path = dir.filePath(name);
        testsupport::makeMedia(path, {"-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=25:duration=%1").arg(seconds),
                                      "-f", "lavfi", "-i", QStringLiteral("sine=duration=%1").arg(seconds), "-c:v", "mpeg4",
                                      "-c:a", "aac", "-shortest"});
        return path;
    }
    // Five minutes of pictures: long enough to be caught converting.
    QString longClip(const QString& name)
    {
        const QString path = dir.filePath(name);
        testsupport::makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25:duration=300", "-c:v", "mpeg4"});
        return path;
    }
    // Starts the driver converting the sources to MKV, its output merged.
    void startMkv(QProcess& batch, const QStringList& sources)
    {
        batch.setProcessChannelMode(QProcess::MergedChannels);
        batch.start(kBatch, QStringList{"--profile", "MKV Matroska (mkv)", "--out", out()} + sources);
        ASSERT_TRUE(batch.waitForStarted());
    }
    QStringList lines(const QByteArray& output, const char* prefix) const
    {
        QStringList found;
        for (const QByteArray& l : output.split('\n'))
            if (l.startsWith(prefix))
                found << QString::fromUtf8(l);
        return found;
    }
    QTemporaryDir dir;
};

// The first video stream that is not a cover picture.
QJsonObject realVideo(const QJsonObject& probe)
{
    for (const QJsonValue& v : probe["streams"].toArray()) {
        const QJsonObject s = v.toObject();
        if (s["codec_type"] == "video" && s["disposition"].toObject()["attached_pic"].toInt() == 0)
            return s;
    }
    return {};
}

// Whether a picture, turned upright and at its display ratio, is taller than wide.
bool standsTaller(const QJsonObject& video)
{
    double w = video["width"].toInt(), h = video["height"].toInt();
    const QStringList sar = video["sample_aspect_ratio"].toString().split(':');
    if (sar.size() == 2 && sar[0].toDouble() > 0 && sar[1].toDouble() > 0)
        w = w * sar[0].toDouble() / sar[1].toDouble();
    for (const QJsonValue& d : video["side_data_list"].toArray()) {
        const int rotation = std::abs(d.toObject()["rotation"].toInt());
        if (rotation == 90 || rotation == 270)
            std::swap(w, h);
    }
    return h > w;
}

} // namespace

TEST_F(BatchConvert, DryRunPrintsTheListsAndWritesNothing)
{
    const QString a = clip("a.mp4");
    const auto r = testsupport::run(kBatch, {"--dry-run", "--trim", "0.5,1.2", "--crop", "8,8,64,48", "--aspect", "2",
                                             "--profile", "MKV Matroska (mkv)", "--out", out(), a});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QStringList shown = lines(r.output, "/");
    ASSERT_EQ(shown.size(), 1) << r.output.toStdString();
    EXPECT_TRUE(shown[0].contains(" -i " + a + " -ss 0.4790 -t 1.2000 ")) << shown[0].toStdString();
    // The cut range is paced to the output rate before it is cropped.
    EXPECT_TRUE(shown[0].contains("-vf fps=25.00,crop=64:48:8:8")) << shown[0].toStdString();
    EXPECT_TRUE(shown[0].contains("-aspect 16:9"));
    EXPECT_TRUE(shown[0].endsWith(QDir(out()).filePath("a.mkv")));
    EXPECT_TRUE(QDir(out()).isEmpty());
}

// What the list shows for typed edits: a kept range of a second or less is
// cut as typed (never the whole file), counted from the file's start even
// when its time line starts late; a crop under the default aspect keeps the
// region's shape on screen, on turned and on anamorphic sources too; a crop
// in fractional pixels is cut and sized as one whole-pixel region.
TEST_F(BatchConvert, DryRunShowsTheKeptRangeAndTheRegionsShape)
{
    const QString plain = clip("plain.mp4");
    const QString turned = dir.filePath("turned.mp4"); // upright 120 by 160
    testsupport::makeMedia(turned, {"-i", plain, "-c", "copy", "-metadata:s:v", "rotate=90"});
    const QString wide = dir.filePath("wide.mp4"); // 160 by 120 shown as 240 by 120
    testsupport::makeMedia(wide, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1", "-vf",
                                  "setsar=3/2", "-c:v", "mpeg4"});
    struct Case {
        const char* name;
        QStringList options;
        QString source;
        const char* shows;
    };
    const Case cases[] = {
        {"half a second", {"--trim", "1,0.5"}, plain, "/plain.mp4 -ss 0.9990 -t 0.5000 "},
        {"late start", {"--trim", "0,0.5"}, testsupport::mediaPath("androidx/sample_h264.ts"),
         "/sample_h264.ts -ss 0.0000 -t 0.5000 "},
        {"turned 4:3", {"--crop", "0,0,120,90"}, turned, " -vf crop=120:90:0:0 -aspect 4:3 "},
        {"turned 9:16", {"--crop", "0,0,90,160"}, turned, " -vf crop=90:160:0:0 -aspect 9:16 "},
        {"anamorphic 4:3", {"--crop", "0,0,80,90"}, wide, " -vf crop=80:90:0:0 -aspect 4:3 "},
        // Fractional pixels: the crop and its size as the aspect take them
        // are one whole-pixel region (its edges rounded).
        {"fractional crop", {"--crop", "10.5,20.5,100.5,60.5", "--aspect", "1"}, plain,
         " -vf crop=100:60:11:21 -aspect 100:60 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = testsupport::run(kBatch, QStringList{"--dry-run", "--out", out()} + c.options + QStringList{c.source});
        ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
        const QStringList shown = lines(r.output, "/");
        ASSERT_EQ(shown.size(), 1) << r.output.toStdString();
        EXPECT_TRUE(shown[0].contains(QLatin1String(c.shows))) << shown[0].toStdString();
    }
}

// Files and a folder converted two at a time; a file that is not media is
// named with its reason, and the exit status says something failed.
TEST_F(BatchConvert, ConvertsAndReportsEveryItem)
{
    const QString a = clip("a.mp4");
    QDir().mkpath(dir.filePath("folder/deeper"));
    testsupport::makeMedia(dir.filePath("folder/deeper/b.wav"), {"-f", "lavfi", "-i", "sine=duration=1"});
    const QString bad = dir.filePath("bad.mp4");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not media at all");
    f.close();

    const auto r = testsupport::run(kBatch, {"--jobs", "2", "--out", out(), a, dir.filePath("folder"), bad});
    EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
    const QStringList ok = lines(r.output, "OK ");
    EXPECT_EQ(ok.size(), 2) << r.output.toStdString();
    const QStringList failed = lines(r.output, "FAILED ");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed[0].contains(bad));
    EXPECT_TRUE(failed[0].contains("cannot be"));

    // The default profiles: the iPhone preset for video, AAC in M4A for audio.
    const QJsonObject video = testsupport::streamOf(testsupport::ffprobe(QDir(out()).filePath("a.mp4")), "video");
    EXPECT_EQ(video["codec_name"].toString(), "h264");
    const QJsonObject audio = testsupport::streamOf(testsupport::ffprobe(QDir(out()).filePath("b.m4a")), "audio");
    EXPECT_EQ(audio["codec_name"].toString(), "aac");
}

// Bad values are refused before anything runs, and so is an output folder
// that cannot be made or is no folder.
TEST_F(BatchConvert, BadOptionsAreRefused)
{
    const QString a = clip("a.mp4", 1);
    const QString plain = dir.filePath("plain-file");
    testsupport::writeFile(plain, "x");
    for (const QStringList& args : {QStringList{"--trim", "x,1", a}, QStringList{"--crop", "1,2,3", a},
                                    QStringList{"--aspect", "5", a}, QStringList{"--jobs", "0", a},
                                    QStringList{"--profile", "No Such Profile", a},
                                    QStringList{"--out", plain + "/below", a}, QStringList{"--out", plain, a}}) {
        const auto r = testsupport::run(kBatch, args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << "\n" << r.output.toStdString();
    }
    EXPECT_TRUE(QDir(out()).isEmpty());
}

// An output folder that does not exist is made with its parents; a dry run
// only says that the run will make it.
TEST_F(BatchConvert, TheOutFolderIsMade)
{
    const QString a = clip("a.mp4", 1);
    const QString made = dir.filePath("new/deeper");
    auto r = testsupport::run(kBatch, {"--dry-run", "--out", made, a});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("does not exist yet; a run makes it")) << r.output.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("new")));

    r = testsupport::run(kBatch, {"--out", made, a});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(lines(r.output, "OK "), QStringList{"OK " + a + " -> " + made + "/a.mp4"}) << r.output.toStdString();
    EXPECT_GT(QFileInfo(made + "/a.mp4").size(), 0);
}

// What the command line says about itself: the crop's unit, the extensions
// a folder gives and how many of its files were skipped, the default
// profiles, no internal lines for a file that is not media, and a dry run's
// watermark picture that is not there to run the list with.
TEST_F(BatchConvert, TheCommandLineSaysWhatItDoes)
{
    const QString a = clip("a.mp4", 1);
    const QString notMedia = dir.filePath("notmedia.txt");
    testsupport::writeFile(notMedia, "not media at all");
    const QString folder = dir.filePath("music");
    ASSERT_TRUE(QDir().mkpath(folder + "/deeper"));
    testsupport::makeMedia(folder + "/deeper/bear.flac", {"-f", "lavfi", "-i", "sine=duration=1"});
    testsupport::makeMedia(folder + "/bear.opus", {"-f", "lavfi", "-i", "sine=duration=1"});
    testsupport::writeFile(folder + "/cover.txt", "words");
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        QStringList shows;
        QStringList hides;
    };
    const Case cases[] = {
        {"help", {"--help"}, 0,
         {"pixels of the picture as shown", "whose names end in one of: 3gp aac ac3", " wmv. Other files"},
         {"source pixels"}},
        {"crop error", {"--crop", "1,2,3", a}, 2, {"--crop takes X,Y,W,H in pixels of the picture as shown"}, {}},
        {"profiles", {"--list-profiles"}, 0, {"    [default for video]\n", "    [default for audio]\n"}, {}},
        {"not media", {"--dry-run", "--out", out(), notMedia}, 1, {"FAILED " + notMedia + ": "}, {"Failed:index"}},
        {"folder", {"--dry-run", "--out", out(), folder}, 0,
         {"/deeper/bear.flac ", "Skipped 2 file(s) in the folders"}, {"bear.opus"}},
        {"watermark", {"--dry-run", "--watermark", "x", "--out", out(), a}, 0,
         {"movie=filename=", "\n# NOTE the watermark picture (movie=) is drawn only when converting"}, {}},
        {"no watermark", {"--dry-run", "--out", out(), a}, 0, {" -i " + a}, {"# NOTE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = testsupport::run(kBatch, c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output.toStdString();
        const QString output = QString::fromUtf8(r.output);
        for (const QString& text : c.shows)
            EXPECT_EQ(output.count(text), 1) << text.toStdString() << "\n" << r.output.toStdString();
        for (const QString& text : c.hides)
            EXPECT_FALSE(output.contains(text)) << text.toStdString() << "\n" << r.output.toStdString();
    }
    EXPECT_TRUE(QDir(out()).isEmpty());
}

// Ctrl-C or a hang-up cancels everything: the driver ends, and no ffmpeg is
// left behind.
class BatchInterrupt : public BatchConvert, public testing::WithParamInterface<int> {
};

TEST_P(BatchInterrupt, CancelsCleanly)
{
    const QString src = longClip("long.mp4");
    QProcess batch;
    ASSERT_NO_FATAL_FAILURE(startMkv(batch, {src, src}));

    // Wait for the conversions' children.
    auto children = [&] { return testsupport::childProcessIds(batch.processId(), "ffmpeg"); };
    QList<qint64> running;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (running = children()).size() == 2; }, 30000))
        << batch.readAll().toStdString();
    QTest::qWait(500);
    ::kill(pid_t(batch.processId()), GetParam());
    ASSERT_TRUE(batch.waitForFinished(testsupport::kLongWaitMs));
    EXPECT_EQ(batch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(batch.exitCode(), 130);
    for (qint64 pid : running)
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid))) << pid;
    const QByteArray output = batch.readAll();
    EXPECT_EQ(lines(output, "FAILED ").size(), 2) << output.toStdString();
    // Nothing unfinished stays, under its name or a hidden one.
    EXPECT_TRUE(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).join(' ').toStdString();
}

// A run that is killed leaves its unfinished files, none under a final name
// with content; the next start removes them, but never those of a run that
// is still converting, nor a finished output, whatever its name.
TEST_F(BatchConvert, LeftoversOfAKilledRunGoAtTheNextStart)
{
    const QString src = longClip("long.mp4");
    const QString a = clip("a.mp4", 1);
    const auto all = [&] {
        return QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QProcess batch;
    ASSERT_NO_FATAL_FAILURE(startMkv(batch, {src}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::childProcessIds(batch.processId(), "ffmpeg").size() == 1; },
                                30000));
    const QStringList running = all();
    ASSERT_EQ(running.size(), 2) << running.join(' ').toStdString();
    EXPECT_TRUE(running.contains("long.mkv"));
    EXPECT_EQ(QFileInfo(QDir(out()).filePath("long.mkv")).size(), 0);

    // Another run beside a live one leaves its files alone.
    auto r = testsupport::run(kBatch, {"--dry-run", "--out", out(), a});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(all(), running);

    const QList<qint64> children = testsupport::childProcessIds(batch.processId(), "ffmpeg");
    batch.kill();
    ASSERT_TRUE(batch.waitForFinished(testsupport::kLongWaitMs));
    for (qint64 pid : children)
        ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, testsupport::kLongWaitMs));
    EXPECT_EQ(all(), running);

    // A source named like a working file gives an output of that name, which
    // is finished and stays at every later start.
    const QString shaped = dir.filePath(".velmo-99999-1-abcdef-song.wav");
    testsupport::makeMedia(shaped, {"-f", "lavfi", "-i", "sine=duration=1"});
    r = testsupport::run(kBatch, {"--out", out(), a, shaped});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QStringList finished{".velmo-99999-1-abcdef-song.m4a", "a.mp4"};
    EXPECT_EQ(all(), finished);
    r = testsupport::run(kBatch, {"--dry-run", "--out", out(), a});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(all(), finished);
    EXPECT_GT(QFileInfo(QDir(out()).filePath(finished[0])).size(), 0);
}

// Names that hold place markers come out as given: in the numbered name of a
// second output and in the progress lines.
TEST_F(BatchConvert, NamesHoldingPlaceMarkersComeOutAsGiven)
{
    const QString src = longClip("x%1y%2z%L1.mp4");
    QProcess batch;
    ASSERT_NO_FATAL_FAILURE(startMkv(batch, {src, src}));
    QByteArray output;
    const QByteArray first = "x%1y%2z%L1.mkv ", second = "x%1y%2z%L1(1).mkv ";
    EXPECT_TRUE(QTest::qWaitFor([&] {
        output += batch.readAll();
        return output.contains(first) && output.contains(second);
    }, 60000)) << output.toStdString();
    ::kill(pid_t(batch.processId()), SIGINT);
    ASSERT_TRUE(batch.waitForFinished(testsupport::kLongWaitMs));
}

// Chosen output folders that cannot take files: the driver converts into the
// default folders, its last lines say where the files went and why, and the
// choices stay stored.
TEST_F(BatchConvert, AnUnusableFolderChoiceIsToldAndKept)
{
    const QString store = UserDefaults::defaultStorePath();
    const QString plain = dir.filePath("plain-file");
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString gone = dir.filePath("gone");
    {
        QSettings settings(store, QSettings::IniFormat);
        settings.setValue("AppVideoOutputFolderKey", plain);
        settings.setValue("AppAudioOutputFolderKey", gone);
    }
    const auto forget = qScopeGuard([&store] {
        QSettings settings(store, QSettings::IniFormat);
        settings.remove("AppVideoOutputFolderKey");
        settings.remove("AppAudioOutputFolderKey");
    });
    const QString a = clip("a.mp4", 1);
    const QString tone = dir.filePath("tone.wav");
    testsupport::makeMedia(tone, {"-f", "lavfi", "-i", "sine=duration=1"});

    const auto r = testsupport::run(kBatch, {a, tone});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    const QString movies = home() + "/Movies/org.velmo.VelmoConverter/";
    const QStringList lines = QString::fromUtf8(r.output).trimmed().split('\n');
    const QStringList last = lines.mid(lines.size() - 2);
    EXPECT_EQ(last, (QStringList{"NOTE the video files are in " + movies + "Video Converted, since the chosen folder "
                                     + plain + " is not a folder",
                                 "NOTE the audio files are in " + movies + "Audio Converted, since the chosen folder "
                                     + gone + " does not exist"}))
        << r.output.toStdString();
    EXPECT_GT(QFileInfo(movies + "Video Converted/a.mp4").size(), 0);
    EXPECT_GT(QFileInfo(movies + "Audio Converted/tone.m4a").size(), 0);
    QSettings settings(store, QSettings::IniFormat);
    EXPECT_EQ(settings.value("AppVideoOutputFolderKey").toString(), plain);
    EXPECT_EQ(settings.value("AppAudioOutputFolderKey").toString(), gone);
}

// A file named only ".mp4" is named ".mp4": its leading dot is not an extension.
TEST_F(BatchConvert, ALeadingDotIsPartOfTheName)
{
    const QString dotted = clip(".mp4", 1);
    const auto r = testsupport::run(kBatch, {"--profile", "MKV Matroska (mkv)", "--out", out(), dotted});
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_EQ(QDir(out()).entryList(QDir::Files | QDir::Hidden), QStringList{".mp4.mkv"});
}

INSTANTIATE_TEST_SUITE_P(Signals, BatchInterrupt, testing::Values(SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(info.param == SIGINT ? "Interrupt" : "HangUp");
                         });

// Nothing is dropped without a word: a name that is not valid UTF-8, in a
// folder or given directly, is named as failed; a name with a line break
// cannot forge a result line.
TEST_F(BatchConvert, UnusableAndAwkwardNamesAreReported)
{
    const QString folder = dir.filePath("names");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString good = clip("names/good.mp4", 1);
    const QByteArray latin1 = QFile::encodeName(folder) + "/caf\xe9.mp4";
    ASSERT_TRUE(QFile::copy(good, QFile::decodeName(QFile::encodeName(folder) + "/tmp.mp4")));
    ASSERT_EQ(::rename((QFile::encodeName(folder) + "/tmp.mp4").constData(), latin1.constData()), 0);
    const QString forged = QDir(folder).filePath("two\nOK forged.mp4");
    ASSERT_TRUE(QFile::copy(good, forged));
    const QByteArray batch = QFile::encodeName(kBatch);

    for (const QList<QByteArray>& args : {QList<QByteArray>{"--out", QFile::encodeName(out()), QFile::encodeName(folder)},
                                          QList<QByteArray>{"--out", QFile::encodeName(out()), latin1}}) {
        const auto r = testsupport::runRaw(batch, args);
        EXPECT_EQ(r.exitCode, 1) << r.output.toStdString();
        const QStringList failed = lines(r.output, "FAILED ");
        ASSERT_EQ(failed.size(), 1) << r.output.toStdString();
        EXPECT_EQ(failed[0], "FAILED " + folder + "/caf\\xe9.mp4: the file name is not valid UTF-8; rename it");
        for (const QByteArray& line : r.output.split('\n'))
            EXPECT_FALSE(line.startsWith("OK forged")) << r.output.toStdString();
        if (args.last() == latin1)
            continue;
        const QStringList ok = lines(r.output, "OK ");
        EXPECT_EQ(ok.size(), 2) << r.output.toStdString();
        EXPECT_TRUE(r.output.contains("two\\x0aOK forged.mp4")) << r.output.toStdString();
        QDir(out()).removeRecursively();
        QDir().mkpath(out());
    }
    ::unlink(latin1.constData()); // a name QTemporaryDir cannot carry either
}

// Every file of the real-world collection converts with the default profiles,
// and every output holds what its profile promises.
TEST_F(BatchConvert, RealWorldFilesGiveWhatTheyPromise)
{
    const auto r = testsupport::run(kBatch, {"--jobs", "4", "--out", out(), QStringLiteral(VELMO_MEDIA_DIR)}, 600000);
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    EXPECT_TRUE(lines(r.output, "FAILED ").isEmpty()) << r.output.toStdString();
    const QStringList ok = lines(r.output, "OK ");
    EXPECT_GE(ok.size(), 20) << r.output.toStdString();
    for (const QString& line : ok) {
        const QStringList parts = line.mid(3).split(" -> ");
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        const QJsonObject source = testsupport::ffprobe(parts[0]);
        const QJsonObject output = testsupport::ffprobe(parts[1]);
        const QJsonObject sourceVideo = realVideo(source);
        const bool hasSound = !testsupport::streamOf(source, "audio").isEmpty();
        const std::string name = parts[0].toStdString();
        EXPECT_EQ(!testsupport::streamOf(output, "audio").isEmpty(), hasSound) << name;
        if (sourceVideo.isEmpty()) {
            // The audio default: AAC in M4A, no picture.
            EXPECT_TRUE(parts[1].endsWith(".m4a")) << name;
            EXPECT_EQ(testsupport::streamOf(output, "audio")["codec_name"].toString(), "aac") << name;
            EXPECT_TRUE(testsupport::streamOf(output, "video").isEmpty()) << name;
            continue;
        }
        // The video default: H.264 and AAC in MP4 at 1280*720, turned for a
        // picture that stands upright taller than wide.
        EXPECT_TRUE(parts[1].endsWith(".mp4")) << name;
        const QJsonObject video = testsupport::streamOf(output, "video");
        EXPECT_EQ(video["codec_name"].toString(), "h264") << name;
        if (hasSound) {
            EXPECT_EQ(testsupport::streamOf(output, "audio")["codec_name"].toString(), "aac") << name;
        }
        const QSize size(video["width"].toInt(), video["height"].toInt());
        EXPECT_EQ(size, standsTaller(sourceVideo) ? QSize(720, 1280) : QSize(1280, 720)) << name;
        EXPECT_GT(video["nb_frames"].toString().toInt(), 0) << name;
    }
}

// Characters that mean something to shells and to ffmpeg's filter syntax, in
// the source's name, its folder, the output folder and the temporary folder
// that holds the watermark picture.
TEST_F(BatchConvert, AwkwardNamesEverywhere)
{
    const QString awkward = "-a'b,c:d;e[f]g=h$i%j%d";
    const QString folder = dir.filePath(awkward);
    const QString temp = dir.filePath("tmp " + awkward);
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(temp));
    const QString src = QDir(folder).filePath(awkward + ".mp4");
    testsupport::makeMedia(src, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=3", "-c:v", "mpeg4"});

    QProcess batch;
    batch.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", temp);
    batch.setProcessEnvironment(env);
    batch.start(kBatch, {"--profile", "MKV Matroska (mkv)", "--watermark", "x", "--crop", "0,0,80,60", "--out", folder,
                         src});
    ASSERT_TRUE(batch.waitForFinished(60000));
    const QByteArray output = batch.readAll();
    EXPECT_EQ(batch.exitCode(), 0) << output.toStdString();
    const QString produced = QDir(folder).filePath(awkward + ".mkv");
    EXPECT_GT(QFileInfo(produced).size(), 0) << output.toStdString();
    EXPECT_FALSE(testsupport::streamOf(testsupport::ffprobe(produced), "video").isEmpty());
    // The driver's private temporary folder is gone with it.
    EXPECT_TRUE(QDir(temp).isEmpty());
}

// A TMPDIR that names no folder: the system's temporary folder serves, and
// the watermarked item converts.
TEST_F(BatchConvert, MissingTemporaryFolderFallsBack)
{
    const QString a = clip("a.mp4", 1);
    QProcess batch;
    batch.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", dir.filePath("no/such/folder"));
    batch.setProcessEnvironment(env);
    batch.setWorkingDirectory(dir.path());
    batch.start(kBatch, {"--watermark", "x", "--out", out(), a});
    ASSERT_TRUE(batch.waitForFinished(60000));
    const QByteArray output = batch.readAll();
    EXPECT_EQ(batch.exitCode(), 0) << output.toStdString();
    EXPECT_EQ(lines(output, "OK ").size(), 1) << output.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList({"resultWaterMark*"}).isEmpty());
}
