// Product pictures as the list names them: downloaded from a local server,
// looked up among the bundled pictures, or refused; whatever cannot be had
// gives no picture (an empty slide).
#include "HttpsPolicy.h"
#include "LoopbackHttpServer.h"
#include "MVProductPictureFetcher.h"
#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>

#include <optional>

using testsupport::LoopbackHttpServer;

namespace {

QByteArray png(const QSize& size, bool noisy = false)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    if (noisy) {
        quint32 seed = 12345;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, seed = seed * 1664525u + 1013904223u);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xffffffffu;
    for (char c : data) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray pngChunk(const QByteArray& type, const QByteArray& data)
{
    uchar word[4];
    qToBigEndian<quint32>(quint32(data.size()), word);
    QByteArray chunk(reinterpret_cast<const char*>(word), 4);
    chunk += type + data;
    qToBigEndian<quint32>(crc32(type + data), word);
    chunk.append(reinterpret_cast<const char*>(word), 4);
    return chunk;
}

// A well-formed PNG that claims a picture far larger than any slide; its few
// pixel bytes could never fill it.
QByteArray hugePng()
{
    uchar header[13] = {};
    qToBigEndian<quint32>(40000, header);
    qToBigEndian<quint32>(40000, header + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + pngChunk("IHDR", QByteArray(reinterpret_cast<const char*>(header), 13))
        + pngChunk("IDAT", qCompress(QByteArray(64, '\0')).mid(4)) + pngChunk("IEND", {});
}

class PictureFetcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HttpsPolicy::setAllowLoopbackHttpForTesting(true);
        ASSERT_TRUE(server.isListening());
        // Bundled pictures, one inside a sub-folder and one beside the folder,
        // so that a refusal cannot be mistaken for a missing file.
        ASSERT_TRUE(QDir().mkpath(dir.filePath("pictures/sub")));
        for (const char* name : {"pictures/shot.png", "pictures/sub/shot.png", "secret.png"}) {
            QFile file(dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(png({32, 20}));
        }
    }
    void TearDown() override { HttpsPolicy::setAllowLoopbackHttpForTesting(false); }

    // The picture that fetch hands back (it answers at once or on the event loop).
    QImage fetch(MVProductPictureFetcher& fetcher, const QString& screenshot)
    {
        std::optional<QImage> result;
        QObject context;
        fetcher.fetch(screenshot, &context, [&result](const QImage& image) { result = image; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000)) << screenshot.toStdString();
        return result.value_or(QImage());
    }

    QTemporaryDir dir;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(PictureFetcherTest, DownloadedPictures)
{
    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
        QSize expected; // empty: no picture
    };
    const QByteArray small = png({40, 30});
    const QByteArray large = png({64, 64}, true); // well over the cap set below
    const Case cases[] = {
        {"a picture", LoopbackHttpServer::Reply::answer(200, small), {40, 30}},
        {"a picture without a length", LoopbackHttpServer::Reply::answer(200, small, false), {40, 30}},
        {"a broken body", LoopbackHttpServer::Reply::answer(200, "GIF89a but not really"), {}},
        {"an error answer", LoopbackHttpServer::Reply::answer(404, small), {}},
        {"larger than the cap", LoopbackHttpServer::Reply::answer(200, large), {}},
        {"larger than the cap, no length", LoopbackHttpServer::Reply::answer(200, large, false), {}},
        {"claims to be huge", LoopbackHttpServer::Reply::answer(200, hugePng()), {}},
    };
    ASSERT_GT(large.size(), 8192);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MVProductPictureFetcher fetcher(dir.filePath("pictures"));
        BoundedHttpGet::Limits limits;
        limits.maxBytes = 8192;
        fetcher.setLimits(limits);
        server.setReply(c.reply);
        const qsizetype before = server.requests().size();
        const QImage image = fetch(fetcher, QString::fromLatin1(server.baseUrl()) + "/shots/a.png");
        EXPECT_EQ(image.isNull(), c.expected.isEmpty());
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(image.size(), c.expected);
        }
        ASSERT_EQ(server.requests().size(), before + 1);
        EXPECT_EQ(server.requests().last().requestLine, "GET /shots/a.png HTTP/1.1");
    }
}

TEST_F(PictureFetcherTest, NamedPicturesAndRefusals)
{
    struct Case {
        QString screenshot;
        bool found;
        MVProductPictureFetcher::Source source;
    };
    using S = MVProductPictureFetcher::Source;
    const Case cases[] = {
        {"shot.png", true, S::Resource},
        {"missing.png", false, S::Resource},
        {"sub/shot.png", false, S::Refused},
        {"../secret.png", false, S::Refused},
        {dir.filePath("secret.png"), false, S::Refused},
        {"..", false, S::Refused},
        {".hidden.png", false, S::Refused},
        {"shot.png/", false, S::Refused},
        {"", false, S::Refused},
        {"file:///etc/passwd", false, S::Refused},
        // Plain http may only reach this machine (under the test switch).
        {"http://example.org/shot.png", false, S::Remote},
    };
    MVProductPictureFetcher fetcher(dir.filePath("pictures"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screenshot.toStdString());
        EXPECT_EQ(MVProductPictureFetcher::classify(c.screenshot), c.source);
        const QImage image = fetch(fetcher, c.screenshot);
        EXPECT_EQ(image.isNull(), !c.found);
        if (c.found) {
            EXPECT_EQ(image.size(), QSize(32, 20));
        }
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

// A slow link: more pictures than Qt opens connections to one host, each
// answered by a server that never answers. Every one is asked of the server
// in its turn and ends by its own time limit; none runs out while it waits
// for its turn, and no more than a few are under way at once.
TEST_F(PictureFetcherTest, DownloadsRunAFewAtATimeEachOnItsOwnClock)
{
    LoopbackHttpServer::Reply silent;
    silent.never = true;
    server.setReply(silent);
    MVProductPictureFetcher fetcher(dir.filePath("pictures"));
    BoundedHttpGet::Limits limits;
    limits.idleTimeoutMs = 1500;
    limits.deadlineMs = 1500;
    fetcher.setLimits(limits);

    constexpr int kPictures = 2 * MVProductPictureFetcher::kMaxDownloads;
    static_assert(kPictures > 6, "more than Qt's connections to one host");
    QObject context;
    int ended = 0;
    int mostUnderWay = 0;
    for (int i = 0; i < kPictures; ++i) {
        fetcher.fetch(QString::fromLatin1(server.baseUrl()) + QStringLiteral("/shot%1.png").arg(i), &context,
                      [&](const QImage& image) {
                          EXPECT_TRUE(image.isNull());
                          ++ended;
                      });
    }
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            mostUnderWay = std::max(mostUnderWay, int(server.requests().size()) - ended);
            return ended == kPictures;
        },
        testsupport::kLongWaitMs));
    EXPECT_EQ(server.requests().size(), kPictures);
    EXPECT_LE(mostUnderWay, MVProductPictureFetcher::kMaxDownloads);
}
