#include "MVDecoderBufferPool.h"
#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <deque>
#include <string>
#include <vector>

namespace {

// A picture's visible samples, plane by plane, with its size and format.
struct Picture {
    int width = 0, height = 0, format = -1;
    std::string samples;
    bool operator==(const Picture&) const = default;
};

Picture copyOf(const AVFrame* frame)
{
    Picture p{frame->width, frame->height, frame->format, {}};
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    for (int plane = 0; plane < 4 && frame->data[plane]; ++plane) {
        const int shiftY = plane == 1 || plane == 2 ? desc->log2_chroma_h : 0;
        const int bytes = av_image_get_linesize(AVPixelFormat(frame->format), frame->width, plane);
        for (int row = 0; row < -((-frame->height) >> shiftY); ++row)
            p.samples.append(reinterpret_cast<const char*>(frame->data[plane] + row * frame->linesize[plane]),
                             size_t(bytes));
    }
    return p;
}

// Every picture of the file's video, decoded on `threads` threads, with
// buffers from `pool` (none: libavcodec's own). Up to `held` pictures are
// held back before they are let go, as a player's queue holds them, so that
// the pool grows and then hands every buffer out again.
std::vector<Picture> decodeAll(const QString& path, int threads, MVDecoderBufferPool* pool, size_t held)
{
    std::vector<Picture> pictures;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return pictures;
    const AVCodec* codec = nullptr;
    AVCodecContext* decoder = nullptr;
    const int index = avformat_find_stream_info(format, nullptr) >= 0
        ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)
        : -1;
    if (index >= 0 && (decoder = avcodec_alloc_context3(codec))
        && avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) >= 0) {
        decoder->thread_count = threads;
        if (pool)
            pool->serve(decoder);
        if (avcodec_open2(decoder, codec, nullptr) >= 0) {
            AVPacket* packet = av_packet_alloc();
            std::deque<AVFrame*> holding;
            bool more = true;
            while (more) {
                more = av_read_frame(format, packet) >= 0;
                if (more && packet->stream_index != index) {
                    av_packet_unref(packet);
                    continue;
                }
                avcodec_send_packet(decoder, more ? packet : nullptr);
                av_packet_unref(packet);
                for (;;) {
                    AVFrame* frame = av_frame_alloc();
                    if (avcodec_receive_frame(decoder, frame) < 0) {
                        av_frame_free(&frame);
                        break;
                    }
                    pictures.push_back(copyOf(frame));
                    holding.push_back(frame);
                    if (holding.size() > held) {
                        av_frame_free(&holding.front());
                        holding.pop_front();
                    }
                }
            }
            for (AVFrame* frame : holding)
                av_frame_free(&frame);
            av_packet_free(&packet);
        }
    }
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return pictures;
}

} // namespace

// Buffers handed out again hold each picture's own samples, never an older
// picture's: pictures that all differ come out exactly as from libavcodec's
// own buffers, on one thread and on frame threads, at odd sizes and across a
// change of size within the stream, while the pool makes far fewer buffers
// than pictures.
TEST(MVDecoderBufferPool, ReusedBuffersShowEachPicturesOwnSamples)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto moving = [](const char* size) {
        return QStringList{"-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=2").arg(size)};
    };
    const QString h264 = dir.filePath("bframes.mp4");
    testsupport::makeMedia(h264, moving("320x240") + QStringList{"-c:v", "libx264", "-preset", "medium", "-bf", "3",
                                                                   "-pix_fmt", "yuv420p"});
    const QString odd = dir.filePath("odd.mkv");
    testsupport::makeMedia(odd, moving("317x179") + QStringList{"-c:v", "ffv1", "-pix_fmt", "yuv420p"});
    // A small stream, then a larger one, in one raw stream.
    const QString first = dir.filePath("first.h264"), second = dir.filePath("second.h264");
    testsupport::makeMedia(first, moving("176x144") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    testsupport::makeMedia(second, moving("320x240") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString changing = dir.filePath("changing.h264");
    {
        QFile a(first), b(second), out(changing);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(a.readAll() + b.readAll());
    }

    for (const QString& path : {h264, odd, changing}) {
        const std::vector<Picture> expected = decodeAll(path, 1, nullptr, 0);
        ASSERT_GE(expected.size(), 50u) << qPrintable(path);
        for (const int threads : {1, 4}) {
            MVDecoderBufferPool pool;
            const std::vector<Picture> got = decodeAll(path, threads, &pool, 6);
            ASSERT_EQ(got.size(), expected.size()) << qPrintable(path) << " on " << threads << " threads";
            size_t differing = 0;
            for (size_t i = 0; i < got.size(); ++i)
                differing += got[i] == expected[i] ? 0 : 1;
            EXPECT_EQ(differing, 0u) << qPrintable(path) << " on " << threads << " threads";
            EXPECT_GT(pool.buffersMade(), 0) << qPrintable(path);
            EXPECT_LT(size_t(pool.buffersMade()), got.size()) << qPrintable(path) << ": buffers were not used again";
        }
        // The pictures differ from each other, so a stale buffer would show.
        EXPECT_NE(expected.front(), expected[expected.size() / 2]) << qPrintable(path);
    }
}
