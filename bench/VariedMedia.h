#pragma once

// Files like those a user adds, made at bench time with ffmpeg: videos of
// many containers, codecs, sizes, rates and lengths (some shorter than the
// thumbnail's 2.01 s, some with sound), sound files of many formats (some
// with cover art). Each kind is encoded once with content of its own; a
// larger set repeats the kinds in turn under names of their own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <memory>
#include <vector>

struct VariedMediaKind {
    QString name;      // file name of the kind's one encoding
    QStringList args;  // ffmpeg's arguments between "-y" and the output
    bool video = false; // a video that lasts past the thumbnail's position
};

inline QList<VariedMediaKind> variedMediaKinds()
{
    QList<VariedMediaKind> kinds;
    int seed = 0;
    // A moving test picture of a size, rate and length, one of several
    // patterns, and a tone to go with it when the kind has sound.
    auto picture = [&seed](const QString& size, int rate, double seconds) {
        static const char* patterns[] = {"testsrc2", "smptehdbars", "rgbtestsrc", "testsrc", "yuvtestsrc"};
        const QString pattern = QString::fromLatin1(patterns[seed++ % 5]);
        QString graph = QStringLiteral("%1=size=%2:rate=%3").arg(pattern, size).arg(rate);
        graph += QStringLiteral(",trim=duration=%1,hue=H=%2*t").arg(seconds).arg(seed % 7 + 1);
        // Every other kind carries grain, as camera pictures do: more to
        // decode than clean test patterns.
        if (seed % 2)
            graph += QStringLiteral(",noise=alls=4:allf=t");
        return QStringList{"-f", "lavfi", "-i", graph};
    };
    auto tone = [&seed](double seconds) {
        return QStringList{"-f", "lavfi", "-i",
                           QStringLiteral("sine=frequency=%1:duration=%2").arg(220 + 40 * (seed++ % 11)).arg(seconds)};
    };
    const QStringList x264 = {"-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"};
    const QStringList x265 = {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "log-level=none"};
    const QStringList vp8 = {"-c:v", "libvpx", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1M"};
    const QStringList vp9 = {"-c:v", "libvpx-vp9", "-deadline", "realtime", "-cpu-used", "8", "-b:v", "1M"};
    const QStringList aac = {"-c:a", "aac", "-b:a", "96k"};
    auto video = [&](const QString& name, const QString& size, int rate, double seconds, const QStringList& codec,
                     const QStringList& sound = {}) {
        QStringList args = picture(size, rate, seconds);
        if (!sound.isEmpty())
            args += tone(seconds);
        args += codec + sound;
        if (codec.contains(QLatin1String("libx264")) || codec.contains(QLatin1String("libx265"))) {
            // At most the bit rate of a phone's recording (0.15 bit a pixel);
            // every third kind with a key picture each second as phones
            // make them, the others with the encoder's long groups.
            const QStringList wh = size.split(QLatin1Char('x'));
            const double bits = wh.value(0).toDouble() * wh.value(1).toDouble() * rate * 0.15;
            args += QStringList{"-maxrate", QString::number(qint64(bits)), "-bufsize", QString::number(qint64(2 * bits))};
            if (seed % 3 == 0)
                args += QStringList{"-g", QString::number(rate)};
        }
        if (!sound.isEmpty())
            args += QStringList{"-shortest"};
        kinds << VariedMediaKind{name, args, seconds > 2.01};
    };
    auto sound = [&](const QString& name, double seconds, const QStringList& codec) {
        kinds << VariedMediaKind{name, tone(seconds) + codec, false};
    };
    auto withCover = [&](const QString& name, double seconds, const QStringList& codec) {
        QStringList args = tone(seconds);
        args += QStringList{"-f", "lavfi", "-i", "testsrc2=size=600x600:duration=1", "-frames:v", "1",
                            "-map", "0:a", "-map", "1:v", "-c:v", "mjpeg", "-disposition:v:0", "attached_pic"};
        kinds << VariedMediaKind{name, args + codec, false};
    };

    video("h264-small.mp4", "320x240", 25, 5, x264, aac);
    video("h264-360p.mp4", "640x360", 30, 8, x264, aac);
    video("h264-720p.mp4", "1280x720", 30, 6, x264, aac);
    video("h264-1080p.mp4", "1920x1080", 25, 4, x264, aac);
    video("h264-1080p60.mp4", "1920x1080", 60, 3, x264);
    video("h264-portrait.mp4", "720x1280", 30, 5, x264, aac);
    video("h264-480p.mkv", "854x480", 24, 10, x264, {"-c:a", "libopus"});
    video("h264-vga.mov", "640x480", 30, 4, x264, aac);
    video("hevc-360p.mp4", "640x360", 25, 4, x265 + QStringList{"-tag:v", "hvc1"});
    video("hevc-720p.mkv", "1280x720", 25, 3, x265);
    video("vp8-360p.webm", "640x360", 30, 5, vp8, {"-c:a", "libvorbis"});
    video("vp9-270p.webm", "480x270", 25, 4, vp9, {"-c:a", "libopus"});
    video("vp9-720p.mkv", "1280x720", 30, 3, vp9);
    video("mpeg4-vga.avi", "640x480", 25, 6, {"-c:v", "mpeg4", "-q:v", "4"}, {"-c:a", "libmp3lame"});
    video("mpeg4-bframes.avi", "320x240", 25, 3, {"-c:v", "mpeg4", "-bf", "2", "-q:v", "4"});
    video("mpeg2-pal.ts", "720x576", 25, 5, {"-c:v", "mpeg2video", "-q:v", "4"}, {"-c:a", "mp2"});
    video("mpeg1-cif.mpg", "352x288", 25, 4, {"-c:v", "mpeg1video", "-q:v", "4"}, {"-c:a", "mp2"});
    video("theora.ogv", "320x240", 25, 5, {"-c:v", "libtheora", "-q:v", "6"}, {"-c:a", "libvorbis"});
    video("flv1.flv", "320x240", 25, 4, {"-c:v", "flv1", "-q:v", "4"}, {"-c:a", "libmp3lame", "-ar", "44100"});
    video("wmv2.wmv", "320x240", 25, 4, {"-c:v", "wmv2", "-q:v", "4"}, {"-c:a", "wmav2"});
    video("mjpeg.avi", "640x360", 25, 3, {"-c:v", "mjpeg", "-q:v", "5"});
    video("mpeg4-720p.mkv", "1280x720", 30, 3, {"-c:v", "mpeg4", "-q:v", "5"});
    video("short-h264.mp4", "640x360", 25, 1, x264, aac);
    video("short-vp8.webm", "320x240", 25, 1.5, vp8);
    video("short-mpeg4.mov", "480x360", 30, 1.9, {"-c:v", "mpeg4"});
    video("short-h264.mkv", "320x240", 25, 0.5, x264);
    sound("song.mp3", 30, {"-c:a", "libmp3lame", "-b:a", "128k"});
    sound("song.m4a", 20, aac);
    sound("take.wav", 5, {"-c:a", "pcm_s16le"});
    sound("take.flac", 10, {"-c:a", "flac"});
    sound("piece.ogg", 15, {"-c:a", "libvorbis"});
    sound("voice.opus", 12, {"-c:a", "libopus"});
    sound("old.wma", 6, {"-c:a", "wmav2"});
    sound("take.aiff", 4, {"-c:a", "pcm_s16be"});
    sound("surround.mka", 8, {"-c:a", "ac3"});
    withCover("cover.mp3", 20, {"-c:a", "libmp3lame", "-id3v2_version", "3"});
    withCover("cover.m4a", 15, aac);
    return kinds;
}

// Makes `count` files in `folder` (several ffmpeg runs at once), the kinds in
// turn (only those whose extension is among `extensions`, when given);
// answers their paths, or nothing when ffmpeg failed. The kinds' own
// encodings stay beside the folder, in "<folder>-kinds".
inline QStringList makeVariedMedia(const QString& folder, int count, const QString& ffmpeg, int parallel = 4,
                                   const QStringList& extensions = {})
{
    QList<VariedMediaKind> kinds = variedMediaKinds();
    if (!extensions.isEmpty())
        kinds.removeIf([&](const VariedMediaKind& kind) {
            return !extensions.contains(kind.name.section(QLatin1Char('.'), -1), Qt::CaseInsensitive);
        });
    const QString kindsFolder = folder + QStringLiteral("-kinds");
    QDir().mkpath(kindsFolder);
    QDir().mkpath(folder);
    std::vector<std::unique_ptr<QProcess>> running;
    bool ok = true;
    auto reap = [&](size_t keep) {
        while (running.size() > keep) {
            QProcess& p = *running.front();
            p.waitForFinished(300000);
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
                std::fprintf(stderr, "ffmpeg failed: %s\n", p.readAll().constData());
                ok = false;
            }
            running.erase(running.begin());
        }
    };
    for (const VariedMediaKind& kind : kinds) {
        reap(size_t(std::max(1, parallel)) - 1);
        auto p = std::make_unique<QProcess>();
        p->setStandardInputFile(QProcess::nullDevice());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(ffmpeg, QStringList{"-v", "error", "-y"} + kind.args + QStringList{kindsFolder + '/' + kind.name});
        running.push_back(std::move(p));
    }
    reap(0);
    if (!ok)
        return {};
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const VariedMediaKind& kind = kinds.at(i % kinds.size());
        const QString path = QStringLiteral("%1/%2-%3").arg(folder).arg(i, 4, 10, QLatin1Char('0')).arg(kind.name);
        if (!QFile::copy(kindsFolder + '/' + kind.name, path))
            return {};
        files << path;
    }
    return files;
}
