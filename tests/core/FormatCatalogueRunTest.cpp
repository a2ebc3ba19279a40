// Every profile of the bundled catalogue, run through ffmpeg with the
// argument list a conversion job builds, must give the file it promises.
#include "ConvertOperation.h"
#include "FormatUtils.h"
#include "KTMedia.h"
#include "MVMediaInfo.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <QJsonArray>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cmath>

namespace {

// A guard against an ffmpeg run that never ends, not a speed check: a
// one-second HEVC encode at a profile's size takes some seconds here, and ten
// times longer on a busy machine.
constexpr int kFfmpegRunMs = 600000;

// Formats one double with a printf-style format, so that the choice keys below compare numbers as
// fixed text: "%f" turns 44100 into "44100.000000", so equal values always give equal keys.
QString num(const char* format, double value)
{
    return QString::asprintf(format, value);
}

// The codec ffprobe names for what an encoder writes (libx264 -> h264).
QString codecOfEncoder(const QString& encoder)
{
    // avcodec_find_encoder_by_name answers null for a name this libavcodec lacks, and then the
    // empty string is returned; otherwise the encoder's codec id gives its short name, as in
    // libx264 → H.264 id → "h264".
    const AVCodec* codec = avcodec_find_encoder_by_name(encoder.toUtf8().constData());
    return codec ? QString::fromLatin1(avcodec_get_name(codec->id)) : QString();
}

// ffprobe's container name for each output extension.
QString containerOfExt(const QString& ext)
{
    // ffprobe reports the whole comma list of the demuxer that read the file as format_name, so
    // the four extensions of the mov family share one entry. An extension not listed gives an
    // empty string.
    static const QMap<QString, QString> names{
        {"mp4", "mov,mp4,m4a,3gp,3g2,mj2"}, {"m4v", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"mov", "mov,mp4,m4a,3gp,3g2,mj2"}, {"m4a", "mov,mp4,m4a,3gp,3g2,mj2"},
        {"mkv", "matroska,webm"},          {"webm", "matroska,webm"},
        {"avi", "avi"},                    {"mpg", "mpeg"},
        {"wmv", "asf"},                    {"wma", "asf"},
        {"ogv", "ogg"},                    {"ogg", "ogg"},
        {"opus", "ogg"},                   {"flv", "flv"},
        {"mp3", "mp3"},                    {"flac", "flac"},
        {"wav", "wav"},                    {"aiff", "aiff"},
        {"ac3", "ac3"},
    };
    return names.value(ext);
}

// The output settings a conversion takes from a profile, as an item filled
// from it holds them.
struct Settings {
    QString title;
    QString ext;
    bool audioOnly = false;
    QString vcodec;
    double vbitrate = 0;
    double fps = 0;
    QString resolution;
    int width = 0;
    int height = 0;
    QString acodec;
    double abitrate = 0;
    double samplerate = 0;
};

// A fresh item with no source is filled from the profile by title. Same quality is turned off so
// that the video bit rate kept is the profile's own and not one taken from a source.
Settings settingsOf(const FormatUtils& utils, const QString& title)
{
    auto item = KTMedia::create();
    item->setBSampeQuality(false);
    utils.fillMediaWithFmtName(item, title);
    Settings s;
    s.title = title;
    s.ext = item->strOutFileExt();
    // Destination type 4 is the audio-only type, as the catalogue tests read the profile's
    // formattype.
    s.audioOnly = item->eumDestFmtType() == 4;
    s.vcodec = item->vOVCodecName();
    s.vbitrate = item->dVOBitrate();
    s.fps = item->vOFps();
    s.resolution = item->strOResolution();
    s.width = item->iOWidth();
    s.height = item->iOHeight();
    s.acodec = item->vOACodecName();
    s.abitrate = item->dAOBitrate();
    s.samplerate = item->dAOSamplerate();
    return s;
}

// The argument list of a conversion without trim, crop or watermark, as a
// conversion job builds it for an item with these settings; the job's output
// path is replaced by `output`.
QStringList conversionArgs(const Settings& s, const QString& source, const QString& output)
{
    FFMpegInit();
    auto item = KTMedia::create();
    item->setFilePath(source);
    // The item is probed from the real clip so the job sees the stream facts a user's item would
    // carry. EXPECT is used because gtest allows ASSERT only in functions that return void.
    EXPECT_TRUE(MVMediaInfo::dumpMediaInfo(*item));
    // Only the base name is given to the item; the job picks its own directory, and that path is
    // swapped for `output` below.
    item->setStrOutFileName(QFileInfo(output).completeBaseName());
    item->setStrOutFileExt(s.ext);
    item->setEumDestFmtType(s.audioOnly ? 4 : 0);
    item->setVOVCodecName(s.vcodec);
    item->setDVOBitrate(s.vbitrate);
    item->setVOFps(s.fps);
    item->setStrOResolution(s.resolution);
    item->setIOWidth(s.width);
    item->setIOHeight(s.height);
    item->setAspectOption(1);
    item->setVOACodecName(s.acodec);
    item->setDAOBitrate(s.abitrate);
    item->setDAOSamplerate(s.samplerate);
    ConvertOperation job(item);
    // An empty optional means the job could not build a command; the test records it, then answers
    // an empty list.
    const std::optional<QStringList> built = job.buildArguments(nullptr);
    EXPECT_TRUE(built);
    // Only `output` is written by the run, so any file at the job's own output path is removed
    // rather than left behind.
    QFile::remove(job.outputPath());
    if (!built)
        return {};
    // The first entry is dropped because testsupport::run is given the ffmpeg program on its own.
    // The last entry, the job's output path, becomes `output`.
    QStringList args = built->mid(1);
    args.last() = output;
    // ffmpeg's -hide_banner keeps the captured output short, and -nostdin stops a run from reading
    // the terminal while others run beside it.
    return QStringList{"-hide_banner", "-nostdin"} + args;
}

// One conversion to check: label names it in SCOPED_TRACE, and probe stays empty when ffmpeg
// failed.
struct Outcome {
    QString label;
    Settings settings;
    testsupport::ProcessResult result;
    QJsonObject probe;
};

// Runs the jobs three at a time and answers their outcomes in order.
QList<Outcome> runAll(QList<Outcome> jobs, const QList<QStringList>& args, const QStringList& outputs)
{
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        pool.start([&jobs, &args, &outputs, i] {
            jobs[i].result = testsupport::run(QStringLiteral(VELMO_FFMPEG), args[i], kFfmpegRunMs);
            // A failed run is not probed. The caller asserts the exit code before it reads the
            // probe.
            if (jobs[i].result.exitCode == 0)
                jobs[i].probe = testsupport::ffprobe(outputs[i]);
        });
    }
    pool.waitForDone();
    return jobs;
}

// Reads an ffprobe frame rate fraction: "25/1" gives 25 and "30000/1001" about 29.97. Text without
// exactly one slash, or with a zero denominator, gives 0.
double rate(const QString& fraction)
{
    const QStringList parts = fraction.split('/');
    return parts.size() == 2 && parts[1].toDouble() != 0 ? parts[0].toDouble() / parts[1].toDouble() : 0;
}

// The clips are made once for the whole suite in SetUpTestSuite, which gtest requires to be
// static, so the shared state lives in static members.
class CatalogueRun : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        sandbox = new testsupport::SettingsSandbox;
        dir = new QTemporaryDir;
        videoClip = dir->filePath("clip.mkv");
        audioClip = dir->filePath("clip.wav");
        // A one-second 320x240 picture at 25 fps with 48 kHz stereo PCM. Stereo matters because
        // the checks expect two channels in every output.
        testsupport::makeMedia(videoClip, {"-f", "lavfi", "-i", "color=c=0x3060a0:size=320x240:rate=25:duration=1",
                                           "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                                           "-pix_fmt", "yuv420p", "-c:v", "mpeg4", "-q:v", "4", "-c:a",
                                           "pcm_s16le", "-ac", "2"});
        // The audio-only source, also two channels, so audio-only profiles meet the same channel
        // check.
        testsupport::makeMedia(audioClip, {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=1",
                                           "-ac", "2"});
    }
    static void TearDownTestSuite()
    {
        // The temporary directory and the clips in it go first, then the sandbox made before them.
        delete dir;
        dir = nullptr;
        delete sandbox;
        sandbox = nullptr;
    }

    static testsupport::SettingsSandbox* sandbox;
    static QTemporaryDir* dir;
    static QString videoClip;
    static QString audioClip;
};

testsupport::SettingsSandbox* CatalogueRun::sandbox = nullptr;
QTemporaryDir* CatalogueRun::dir = nullptr;
QString CatalogueRun::videoClip;
QString CatalogueRun::audioClip;

} // namespace

// Asks this ffmpeg for its encoder list and checks that every encoder name in the catalogue's
// codec map is in it.
TEST(FormatCatalogueCodecs, EveryMappedCodecIsAnEncoderOfThisFfmpeg)
{
    const testsupport::ProcessResult r =
        testsupport::run(QStringLiteral(VELMO_FFMPEG), {"-hide_banner", "-encoders"});
    ASSERT_EQ(r.exitCode, 0);
    QSet<QString> encoders;
    // An encoder line starts with a type letter (V, A or S), then five flag columns, each a letter
    // or a dot, then the encoder's name, which is captured.
    static const QRegularExpression line(QStringLiteral("^\\s*[VAS][F.][S.][X.][B.][D.]\\s+(\\S+)"));
    for (const QByteArray& l : r.output.split('\n')) {
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(l));
        if (m.hasMatch())
            encoders.insert(m.captured(1));
    }
    // More than 20 names shows that the list was parsed at all, so the checks below cannot pass on
    // an empty set.
    ASSERT_GT(encoders.size(), 20);
    const QMap<QString, QString>& map = FormatUtils::sharedInstance()->dicCodecMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        EXPECT_TRUE(encoders.contains(it.value()))
            << it.key().toStdString() << " -> " << it.value().toStdString() << " is not an encoder";
}

// Converts each profile of a group with its defaults and checks the result.
// Profiles whose conversions would be alike run once.
static void checkDefaults(const QList<QVariantMap>& group, QTemporaryDir* dir, const QString& videoClip,
                   const QString& audioClip)
{
    // Profiles go through settingsOf and conversionArgs exactly as a job would build them, are run
    // three at a time, then each output is probed and compared with its settings.
    const FormatUtils& utils = *FormatUtils::sharedInstance();
    QList<Outcome> jobs;
    QList<QStringList> args;
    QStringList outputs;
    QSet<QString> seen;
    for (const QVariantMap& profile : group) {
        const Settings s = settingsOf(utils, profile.value("title").toString());
        // Outputs are numbered by the count of jobs kept so far, so a skipped profile's name is
        // used again by the next one.
        const QString out = dir->filePath(QStringLiteral("out%1.%2").arg(outputs.size()).arg(s.ext));
        const QStringList a = conversionArgs(s, s.audioOnly ? audioClip : videoClip, out);
        // The key is the whole command without the output path, which differs for each profile,
        // with the extension added back so that containers stay apart. Two profiles whose settings
        // give the same command get one run, labelled with the first title.
        const QString key = (a.mid(0, a.size() - 1) << s.ext).join(' ');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        jobs << Outcome{s.title, s, {}, {}};
        args << a;
        outputs << out;
    }
    for (const Outcome& o : runAll(jobs, args, outputs)) {
        SCOPED_TRACE(o.label.toStdString());
        const Settings& s = o.settings;
        // ASSERT stops at the first failed run and shows the last 2000 characters of ffmpeg's
        // output.
        ASSERT_EQ(o.result.exitCode, 0) << o.result.output.right(2000).toStdString();
        EXPECT_EQ(o.probe.value("format").toObject().value("format_name").toString(), containerOfExt(s.ext));

        const QJsonObject video = testsupport::streamOf(o.probe, "video");
        if (s.audioOnly) {
            EXPECT_TRUE(video.isEmpty()) << "audio-only output holds video";
        } else {
            EXPECT_EQ(video.value("codec_name").toString(), codecOfEncoder(s.vcodec));
            EXPECT_EQ(video.value("width").toInt(), s.width);
            EXPECT_EQ(video.value("height").toInt(), s.height);
            // A 1% margin lets 30000/1001 (29.97003) match a profile's 29.97.
            EXPECT_NEAR(rate(video.value("r_frame_rate").toString()), s.fps, s.fps * 0.01);
        }
        const QJsonObject audio = testsupport::streamOf(o.probe, "audio");
        EXPECT_EQ(audio.value("codec_name").toString(), codecOfEncoder(s.acodec));
        // ffprobe gives the sample rate as text, so it is read as a number before it is compared
        // with the setting.
        EXPECT_EQ(audio.value("sample_rate").toString().toDouble(), s.samplerate);
        EXPECT_EQ(audio.value("channels").toInt(), 2);
    }
}

TEST_F(CatalogueRun, VideoFormatsGiveWhatTheyPromise)
{
    checkDefaults(FormatUtils::sharedInstance()->aryVideoFmts(), dir, videoClip, audioClip);
}

TEST_F(CatalogueRun, DevicesGiveWhatTheyPromise)
{
    checkDefaults(FormatUtils::sharedInstance()->aryDevices(), dir, videoClip, audioClip);
}

TEST_F(CatalogueRun, AudioFormatsGiveWhatTheyPromise)
{
    checkDefaults(FormatUtils::sharedInstance()->aryAudioFmts(), dir, videoClip, audioClip);
}

// Each codec, sample rate and audio bit rate a profile offers, tried one at a
// time on top of its defaults and kept short: video codecs at the profile's
// smallest size, audio choices without the picture. Choices that would give
// the same command are tried once, and many are written by one ffmpeg run
// (a failed run is retried output by output to name the culprit); only
// ffmpeg's acceptance is checked here.
TEST_F(CatalogueRun, EveryOfferedCodecAndAudioChoiceIsAccepted)
{
    // Everything after the input of one conversion, so that several outputs can share one ffmpeg
    // run.
    struct Variant {
        QString label;
        QString source;
        QStringList outputArgs; // options of one output, then its path
    };
    const FormatUtils& utils = *FormatUtils::sharedInstance();
    QList<Variant> variants;
    QSet<QString> seen;
    // Duplicate keys are dropped before any command is built. The job's command is cut after "-i"
    // and its source, leaving this output's options and path, and "-y" is removed because
    // `command` puts one at the front for all outputs.
    auto add = [&](const Settings& s, const QString& what, const QString& key) {
        if (seen.contains(key))
            return;
        seen.insert(key);
        const QString out = dir->filePath(QStringLiteral("choice%1.%2").arg(variants.size()).arg(s.ext));
        const QString source = s.audioOnly ? audioClip : videoClip;
        QStringList a = conversionArgs(s, source, out);
        a = a.mid(a.indexOf("-i") + 2);
        a.removeAll("-y");
        variants << Variant{s.title + " / " + what, source, a};
    };
    for (const QVariantMap& profile : utils.aryVideoFmts() + utils.aryDevices() + utils.aryAudioFmts()) {
        const Settings base = settingsOf(utils, profile.value("title").toString());
        // A key's comma-separated "values", empty parts skipped; a missing key gives an empty
        // list.
        auto values = [&](const char* key) {
            return profile.value(QLatin1String(key)).toMap().value("values").toString().split(',', Qt::SkipEmptyParts);
        };
        if (!base.audioOnly) {
            Settings small = base;
            // The first offered size, split at the star: "320*240" gives width 320 and height 240.
            small.resolution = values("resolution").first();
            small.width = small.resolution.section('*', 0, 0).toInt();
            small.height = small.resolution.section('*', 1, 1).toInt();
            for (const QString& v : values("vcodec")) {
                Settings s = small;
                // The codec map turns a catalogue name into an encoder name, as H.264 to libx264;
                // a name the map lacks gives an empty string.
                s.vcodec = utils.dicCodecMap().value(v);
                // The key holds extension, video encoder, size, frame rate and audio encoder.
                add(s, v, QStringList{s.ext, s.vcodec, s.resolution, num("%f", s.fps), s.acodec}.join(' '));
            }
        }
        Settings sound = base;
        // Audio choices of every profile, video ones included, are run from the audio clip with no
        // picture.
        sound.audioOnly = true;
        for (const QString& v : values("acodec")) {
            Settings s = sound;
            s.acodec = utils.dicCodecMap().value(v);
            add(s, v, QStringList{s.ext, s.acodec, num("%f", s.samplerate), num("%f", s.abitrate)}.join(' '));
        }
        for (const QString& v : values("samplerate")) {
            Settings s = sound;
            s.samplerate = v.toDouble();
            add(s, v + " Hz", QStringList{s.ext, s.acodec, num("%f", s.samplerate), num("%f", s.abitrate)}.join(' '));
        }
        for (const QString& v : values("abitrate")) {
            Settings s = sound;
            s.abitrate = v.toDouble();
            // The bit rate is the encoder's business, not the container's.
            add(s, v + " kbit/s", QStringList{s.acodec, num("%f", s.samplerate), num("%f", s.abitrate)}.join(' '));
        }
    }

    auto command = [](const QList<Variant>& group) {
        // "-t 0.3" placed before "-i" limits how much of the input is read. All outputs take the
        // first variant's source, which holds because every group is built from one source.
        QStringList a{"-hide_banner", "-nostdin", "-y", "-t", "0.3", "-i", group.first().source};
        for (const Variant& v : group)
            a << v.outputArgs;
        return a;
    };
    QList<QList<Variant>> groups;
    for (const QString& source : {videoClip, audioClip}) {
        // Variants are split by source into groups of 4 video or 16 audio outputs, in order: 10
        // video variants give groups of 4, 4 and 2.
        const qsizetype size = source == videoClip ? 4 : 16;
        QList<Variant> group;
        for (const Variant& v : variants) {
            if (v.source != source)
                continue;
            group << v;
            if (group.size() == size) {
                groups << group;
                group.clear();
            }
        }
        if (!group.isEmpty())
            groups << group;
    }

    QMutex mutex;
    QStringList failures;
    QThreadPool pool;
    pool.setMaxThreadCount(3);
    for (const QList<Variant>& group : groups) {
        // The group is captured by value. The failures list and mutex are captured by reference
        // and outlive the tasks thanks to waitForDone.
        pool.start([&, group] {
            if (testsupport::run(QStringLiteral(VELMO_FFMPEG), command(group), kFfmpegRunMs).exitCode == 0)
                return;
            // After a failed shared run, each output is run alone, so only the choices that fail
            // on their own are listed; the mutex guards the list that tasks append to at once.
            for (const Variant& v : group) {
                const testsupport::ProcessResult r =
                    testsupport::run(QStringLiteral(VELMO_FFMPEG), command({v}), kFfmpegRunMs);
                if (r.exitCode != 0) {
                    QMutexLocker lock(&mutex);
                    failures << v.label + "\n" + QString::fromUtf8(r.output.right(1500));
                }
            }
        });
    }
    pool.waitForDone();
    // More than 100 variants shows that the catalogue loop produced the work it is meant to check.
    EXPECT_GT(variants.size(), 100);
    EXPECT_TRUE(failures.isEmpty()) << failures.join("\n\n").toStdString();
}
