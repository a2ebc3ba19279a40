#include "ConvertFailureReason.h"

#include <QFile>
#include <gtest/gtest.h>

// What a failed conversion says, read from ffmpeg's messages. The files under
// ffmpeg-messages are whole transcripts of real failing runs of ffmpeg 5.1
// with the job's arguments and "-loglevel level+info":
//   opus-sample-rate     a WebM output with Opus sound at 44100 Hz
//   audio-decode-failure a sound whose frames are garbage after the first
//                        half second (ffmpeg ends with status 69)
//   watermark-missing    the watermark picture named by the filter is gone
//   disk-full            the output written to /dev/full
//   close-disk-full      a disk that fills as the MP4's end is written: ffmpeg
//                        still ends with status 0 (the output's path is
//                        written @OUTPUT@)
//   terminated           SIGTERM sent to ffmpeg while it converts
//   killed               SIGKILL sent right after ffmpeg printed its output's
//                        header (its last whole line is metadata)

namespace {

QString transcript(const char* name)
{
    QFile file(QStringLiteral(VELMO_SOURCE_DIR "/tests/core/ffmpeg-messages/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return QString::fromUtf8(file.readAll());
}

// What the job says: the signal ffmpeg reported, else the line read.
QString said(const ConvertFailureReason& messages)
{
    if (messages.receivedSignal() != 0)
        return ConvertFailureReason::signalText(messages.receivedSignal());
    return messages.reason();
}

} // namespace

TEST(ConvertFailureReason, Transcripts)
{
    struct Case {
        const char* name;
        QString output;
        const char* reason;
    };
    const Case cases[] = {
        {"encoder refuses the sample rate", transcript("opus-sample-rate.txt"),
         "libopus: Specified sample rate 44100 is not supported"},
        {"sound fails to decode", transcript("audio-decode-failure.txt"),
         "Error while decoding stream #0:0: Invalid data found when processing input"},
        {"watermark picture missing", transcript("watermark-missing.txt"),
         "Parsed_movie_0: Failed to avformat_open_input '/tmp/velmo-capture/resultWaterMark1.png'"},
        {"disk full", transcript("disk-full.txt"), "av_interleaved_write_frame(): No space left on device"},
        // A decoder's complaint about one packet, as MPEG-TS sources that
        // convert well give, does not hide what later failed.
        {"disk full after a decoder's complaint",
         QStringLiteral("[h264 @ 0x5581] [error] non-existing PPS 0 referenced\n") + transcript("disk-full.txt"),
         "av_interleaved_write_frame(): No space left on device"},
        {"disk full as the file is closed", transcript("close-disk-full.txt"),
         "Error writing trailer of @OUTPUT@: No space left on device"},
        {"ended by SIGTERM", transcript("terminated.txt"), "ffmpeg was ended by signal 15 (SIGTERM)"},
        {"killed after the header: no metadata line", transcript("killed.txt"), ""},
        // Untagged output, as a program in ffmpeg's place prints it.
        {"untagged", QStringLiteral("Input #0, from '/in/fail.mp4':\nframe=   25 fps= 25 q=2.0 size=       0kB\r\n"
                                    "/in/fail.mp4: Invalid data found when processing input\n"),
         "/in/fail.mp4: Invalid data found when processing input"},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.output.isEmpty()) << c.name;
        // The same whatever the chunks the output comes in: lines split
        // between chunks are read whole.
        for (const qsizetype piece : {qsizetype(0), qsizetype(7), qsizetype(100)}) {
            ConvertFailureReason messages;
            if (piece == 0) {
                messages.append(c.output);
            } else {
                for (qsizetype at = 0; at < c.output.size(); at += piece)
                    messages.append(c.output.mid(at, piece));
            }
            messages.finish();
            EXPECT_EQ(said(messages), QString::fromUtf8(c.reason)) << c.name << ", in pieces of " << piece;
        }
    }
}
