/*
 * Runs velmo-batch with --probe on media paths and checks the JSON lines it prints. Each answer is
 * one line starting with '{', and the answers come in the order the paths were given. A missing
 * file yields an error object and exit code 1 while later files are still probed. A folder
 * argument is walked recursively, and the files it leaves out are reported in a summary line.
 */
#include "TestSupport.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Path to the built batch tool, taken from the VELMO_BIN_DIR build macro.
const QString kBatch = QStringLiteral(VELMO_BIN_DIR "/velmo-batch");
}

// Every real-world file answers one JSON line with its facts, in order.
TEST(ProbeCommand, AnswersEveryMediaFile)
{
    QStringList files;
    for (const QString& f : testsupport::allMediaFiles())
        files << testsupport::mediaPath(f);
    const auto r = testsupport::run(kBatch, QStringList{"--probe"} + files);
    ASSERT_EQ(r.exitCode, 0) << r.output.toStdString();
    // Only lines beginning with '{' are kept, so summary or log text printed alongside does not
    // count as an answer.
    QList<QByteArray> lines;
    for (const QByteArray& l : r.output.split('\n'))
        if (l.startsWith('{'))
            lines << l;
    // Line i is paired with argument i below, so both the count and the order must match.
    ASSERT_EQ(lines.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        EXPECT_EQ(o["filePath"].toString(), files[i]);
        EXPECT_FALSE(o.contains("error")) << lines[i].toStdString();
        EXPECT_GT(o["duration"].toDouble(), 0.0) << lines[i].toStdString();
        EXPECT_TRUE(o.contains("display_aspect_ratio"));
        EXPECT_TRUE(o["metaData"].isObject());
    }
}

TEST(ProbeCommand, BadFileGivesAnErrorLineAndAFailingExit)
{
    QTemporaryDir dir;
    const QString good = testsupport::mediaPath("androidx/sample.wav");
    const QString missing = dir.filePath("missing.mp4");
    // The missing path comes first, so its error line must come before the good file's answer,
    // showing that a failure does not stop the run.
    const auto r = testsupport::run(kBatch, {"--probe", missing, good});
    // The exit code is 1 even though the second file probes fine.
    EXPECT_EQ(r.exitCode, 1);
    const QList<QByteArray> lines = r.output.trimmed().split('\n');
    QList<QJsonObject> objects;
    for (const QByteArray& l : lines)
        if (l.startsWith('{'))
            objects << QJsonDocument::fromJson(l).object();
    ASSERT_EQ(objects.size(), 2);
    EXPECT_EQ(objects[0]["filePath"].toString(), missing);
    EXPECT_TRUE(objects[0]["error"].toString().contains("does not exist"));
    EXPECT_EQ(objects[1]["eumMediaType"].toInt(), 1);
    // The sample WAV is expected to report a 44100 Hz sample rate.
    EXPECT_EQ(objects[1]["audioSamplerate"].toDouble(), 44100);
}

// A folder gives what conversion takes from it, at any depth, and the files
// it leaves out are counted.
TEST(ProbeCommand, WalksAFolderAsConversionDoes)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("music");
    // The FLAC sits one level down to prove recursion. The Opus file at the top level is the one
    // the walk leaves out, which gives the "Skipped 1" count below.
    const QString flac = folder + "/deeper/bear.flac";
    ASSERT_TRUE(QDir().mkpath(folder + "/deeper"));
    testsupport::makeMedia(flac, {"-f", "lavfi", "-i", "sine=duration=1"});
    testsupport::makeMedia(folder + "/bear.opus", {"-f", "lavfi", "-i", "sine=duration=1"});
    const QString good = testsupport::mediaPath("androidx/sample.wav");
    const auto r = testsupport::run(kBatch, {"--probe", folder, good});
    EXPECT_EQ(r.exitCode, 0) << r.output.toStdString();
    QStringList probed;
    for (const QByteArray& l : r.output.split('\n')) {
        if (!l.startsWith('{'))
            continue;
        const QJsonObject o = QJsonDocument::fromJson(l).object();
        EXPECT_FALSE(o.contains("error")) << l.toStdString();
        probed << o["filePath"].toString();
    }
    // The folder's probed file comes first and the later argument second, keeping argument order.
    EXPECT_EQ(probed, (QStringList{flac, good})) << r.output.toStdString();
    EXPECT_TRUE(r.output.contains("Skipped 1 file(s) in the folders")) << r.output.toStdString();
}
