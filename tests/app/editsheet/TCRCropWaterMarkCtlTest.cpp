#include "AppTestFakes.h"
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "FakePreviewPlayer.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTPlayerActionView.h"
#include "KTVideoPlayView.h"
#include "MVColorWell.h"
#include "MyImageView.h"
#include "MyStepTxtField.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TCRCropWaterMarkCtl.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "XeeCropTool.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

// The edit sheet's crop and watermark controls over the sheet's own player
// (a player that plays nothing, with the real video view), a settings file
// of their own, and for the watermark one real conversion per case.

namespace {

using testsupport::FakePreviewPlayers;

// ---- pictures and pixels ----

// Where the watermark lies in a picture and how strong it shows: the centre
// of the lit pixels (0..1 of the region), the strongest green (text and
// pictures are white; a red background adds no green) and whether a red
// background shows.
struct MarkSeen {
    double cx = -1;
    double cy = -1;
    int peakGreen = 0;
    int redBackground = 0;
    int lit = 0;
};

MarkSeen look(const QImage& image, const QRect& region)
{
    MarkSeen seen;
    double sx = 0, sy = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) <= 40)
                continue;
            ++seen.lit;
            sx += x - region.left();
            sy += y - region.top();
            seen.peakGreen = std::max(seen.peakGreen, c.green());
            if (c.red() > 90 && c.green() < 30 && c.blue() < 30)
                ++seen.redBackground;
        }
    if (seen.lit) {
        seen.cx = sx / seen.lit / region.width();
        seen.cy = sy / seen.lit / region.height();
    }
    return seen;
}

// Positions 0 top-left, 1 top-right, 2 centre, 3 bottom-left, 4 bottom-right.
void expectPlace(const MarkSeen& seen, int position)
{
    ASSERT_GT(seen.lit, 0) << "no watermark to be seen";
    switch (position) {
    case 0: EXPECT_TRUE(seen.cx < 0.35 && seen.cy < 0.35) << seen.cx << "," << seen.cy; break;
    case 1: EXPECT_TRUE(seen.cx > 0.65 && seen.cy < 0.35) << seen.cx << "," << seen.cy; break;
    case 2: EXPECT_TRUE(std::abs(seen.cx - 0.5) < 0.1 && std::abs(seen.cy - 0.5) < 0.1) << seen.cx << "," << seen.cy; break;
    case 3: EXPECT_TRUE(seen.cx < 0.35 && seen.cy > 0.65) << seen.cx << "," << seen.cy; break;
    case 4: EXPECT_TRUE(seen.cx > 0.65 && seen.cy > 0.65) << seen.cx << "," << seen.cy; break;
    default: FAIL() << position;
    }
}

void writePng(const QString& path, const QImage& image)
{
    ASSERT_TRUE(image.save(path, "PNG"));
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : bytes) {
        crc ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void pngChunk(QByteArray& out, const char* type, const QByteArray& data)
{
    auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    const QByteArray typed = QByteArray(type) + data;
    out += be32(quint32(data.size())) + typed + be32(crc32(typed));
}

// A valid black 1-bit PNG of width by height: small on disk, hundreds of
// megabytes once decoded.
void writeHugeMonoPng(const QString& path, int width, int height)
{
    QByteArray out("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    for (int v : {width, height}) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        header += QByteArray(b, 4);
    }
    header += QByteArray("\x01\x00\x00\x00\x00", 5); // 1 bit, grey, deflate, adaptive, no interlace
    pngChunk(out, "IHDR", header);
    const QByteArray raw(qsizetype(height) * (1 + (width + 7) / 8), '\0');
    pngChunk(out, "IDAT", qCompress(raw, 9).mid(4)); // qCompress puts the length first
    pngChunk(out, "IEND", QByteArray());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(out);
}

void sendDrop(QWidget* target, QMimeData* data)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// ---- the crop tool, in view points with the origin at the bottom-left ----

void mouse(QWidget& w, QEvent::Type type, QPointF p, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    const QPointF local(p.x(), w.height() - p.y());
    QMouseEvent event(type, local, w.mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

// The item's source pixels (origin top-left) under a rectangle of the
// displayed picture (origin bottom-left), pixels `widen` times as wide as
// high.
QRectF sourceOf(const QRectF& shown, double widen, int pixHeight)
{
    return QRectF(shown.x() / widen, pixHeight - shown.y() - shown.height(), shown.width() / widen, shown.height());
}

void expectNear(const QRectF& a, const QRectF& b, double tolerance)
{
    EXPECT_NEAR(a.x(), b.x(), tolerance) << "x";
    EXPECT_NEAR(a.y(), b.y(), tolerance) << "y";
    EXPECT_NEAR(a.width(), b.width(), tolerance) << "width";
    EXPECT_NEAR(a.height(), b.height(), tolerance) << "height";
}

class CropWaterMark : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        clips = new QTemporaryDir;
        ASSERT_TRUE(clips->isValid());
        using testsupport::makeMedia;
        makeMedia(clip("wide.mp4"), {"-f", "lavfi", "-i", "color=black:size=1920x1080:rate=25:duration=0.2", "-c:v",
                                     "mpeg4"});
        makeMedia(clip("vga.mp4"), {"-f", "lavfi", "-i", "color=black:size=640x480:rate=25:duration=0.2", "-c:v",
                                    "mpeg4"});
        // Pixels twice as wide as high: shown 640 by 240.
        makeMedia(clip("anamorphic.mkv"), {"-f", "lavfi", "-i", "color=black:size=320x240:rate=25:duration=0.2",
                                           "-vf", "setsar=2", "-c:v", "ffv1"});
        makeMedia(clip("dark.mp4"), {"-f", "lavfi", "-i", "color=black:size=640x360:rate=25:duration=0.4", "-c:v",
                                     "mpeg4", "-q:v", "2"});
        // Red on the left half, blue on the right, square pixels and pixels
        // twice as wide as high.
        makeMedia(clip("halves.mp4"), {"-f", "lavfi", "-i", "color=red:size=160x180:rate=25:duration=0.4", "-f", "lavfi",
                                       "-i", "color=blue:size=160x180:rate=25:duration=0.4", "-filter_complex",
                                       "hstack", "-c:v", "mpeg4", "-q:v", "2"});
        makeMedia(clip("halves.mkv"), {"-f", "lavfi", "-i", "color=red:size=160x240:rate=25:duration=0.4", "-f", "lavfi",
                                       "-i", "color=blue:size=160x240:rate=25:duration=0.4", "-filter_complex",
                                       "hstack,setsar=2", "-c:v", "ffv1"});
        makeMedia(clip("tone.m4a"), {"-f", "lavfi", "-i", "sine=frequency=440:duration=0.2", "-c:a", "aac"});
        QImage white(120, 68, QImage::Format_RGB32);
        white.fill(Qt::white);
        writePng(clip("white.png"), white);
        writeHugeMonoPng(clip("huge.png"), 20000, 20000);
        QFile broken(clip("broken.png"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(QByteArray("\x89PNG\r\n\x1a\n this is no picture", 28));
    }
    static void TearDownTestSuite()
    {
        delete clips;
        clips = nullptr;
    }
    static QString clip(const QString& name) { return clips->filePath(name); }
    static KTMediaPtr item(const QString& name) { return testsupport::probedItem(clip(name), "out", "mp4"); }

    void SetUp() override
    {
        UserDefaults::standardUserDefaults().setObject(QLatin1String(SettingsKeys::AppBSyncToiTunesKey), false);
        ctl = std::make_unique<TCRCropWaterMarkCtl>(TCRCropWaterMarkCtl::Services{&chooser, [this] { return quitting; }});
        ctl->setMediaPlayer(&player);
        ctl->loadSetup();
        // Shown, so that they take the keyboard as in the sheet.
        ctl->waterMarkView()->show();
    }

    // What the sheet does when it shows an item.
    void show(const KTMediaPtr& media)
    {
        host.reset(); // a window of an earlier item takes its view along
        player.setPlayerMode(1);
        player.flushPlayerWithMedia(media);
        player.setCropDelegate(ctl.get());
        ctl->loadControlsWithMedia(media);
    }

    // The video view in a window of the given size, a black frame on it.
    KTVideoPlayView* embed(QSize size)
    {
        KTVideoPlayView* view = player.videoPlayView();
        view->setPointerLocator([] { return QPointF(-100, -100); });
        host = std::make_unique<QWidget>();
        auto* box = new QVBoxLayout(host.get());
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(view);
        host->resize(size);
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        const KTMediaPtr m = player.curMedia();
        QImage black(m->pixWidth(), m->pixHeight(), QImage::Format_RGB888);
        black.fill(Qt::black);
        MVVideoFrame frame;
        frame.image = black;
        frame.generation = player.player()->generation();
        view->presentFrame(frame);
        return view;
    }

    void setKind(int tag) { ctl->mtrixWMOption()->button(tag)->click(); }
    void setBackground(bool on)
    {
        if (ctl->btnWMTextBgColor()->isChecked() != on)
            ctl->btnWMTextBgColor()->click();
    }

    testsupport::SettingsSandbox sandbox;
    testsupport::FakeChooser chooser;
    FakePreviewPlayers players;
    KTMediaPlayer player{players.factory()};
    bool quitting = false;
    std::unique_ptr<TCRCropWaterMarkCtl> ctl;
    std::unique_ptr<QWidget> host; // goes first, taking the video view along

    static QTemporaryDir* clips;
};

QTemporaryDir* CropWaterMark::clips = nullptr;

} // namespace

// The view reports source pixels from the bottom-left; the item keeps them
// from the top-left, the empty report included.
TEST_F(CropWaterMark, ReportedRectangleIsStoredFromTheTop)
{
    struct Case {
        const char* file;
        QRectF reported;
        QRectF stored;
        const char* cropLabel;
        const char* sourceLabel;
    };
    const Case cases[] = {
        {"vga.mp4", {10, 20, 300, 200}, {10, 260, 300, 200}, "300*200", "640*480"},
        {"vga.mp4", {}, {0, 480, 0, 0}, "0*0", "640*480"},
        // Both labels count displayed pixels: the crop is twice as wide as stored.
        {"anamorphic.mkv", {100, 40, 120, 200}, {100, 0, 120, 200}, "240*200", "640*240"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const KTMediaPtr media = item(c.file);
        show(media);
        ctl->playerViewDidChangeCropArea(c.reported);
        EXPECT_EQ(media->rcCroped(), c.stored);
        EXPECT_EQ(ctl->lblCropedSize()->text(), c.cropLabel);
        EXPECT_EQ(ctl->lblOrigenSize()->text(), c.sourceLabel);
    }
}

// A shown item selects the cell of its crop type only when it has a crop;
// showing it runs no crop action. Reset empties the crop through the view.
TEST_F(CropWaterMark, ShownCropAndReset)
{
    struct Case {
        QRectF crop;
        int type;
        int cell;
        const char* label;
    };
    const Case cases[] = {
        {{10, 260, 300, 200}, 2, 2, "300*200"},
        {{10, 260, 300, 200}, 3, 3, "300*200"},
        {{5, 5, 0, 100}, 2, 0, "0*0"},
        {{5, 5, 300, 0}, 3, 0, "0*0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const KTMediaPtr media = item("vga.mp4");
        media->setRcCroped(c.crop);
        media->setEumCropType(c.type);
        show(media);
        EXPECT_EQ(ctl->mtrixCropMode()->checkedId(), c.cell);
        EXPECT_EQ(ctl->lblCropedSize()->text(), c.label);
        EXPECT_EQ(media->eumCropType(), c.type);
        EXPECT_EQ(media->rcCroped(), c.crop);

        ctl->btnCropReset()->click();
        EXPECT_EQ(ctl->mtrixCropMode()->checkedId(), 0);
        EXPECT_EQ(media->rcCroped(), QRectF(0, 480, 0, 0));
        EXPECT_EQ(media->eumCropType(), 0);
        EXPECT_EQ(ctl->lblCropedSize()->text(), "0*0");
    }
}

// Choosing a crop type on the real video view: the fixed types store the
// fitted rectangle in source pixels with its ratio as shown; the free type
// stores nothing until the user drags, then the source pixels under the
// region drawn.
TEST_F(CropWaterMark, EachCropTypeStoresTheRegionDrawn)
{
    struct Case {
        const char* file;
        QSize window; // the shown picture fills it inside the 7-point inset
        double widen; // displayed pixels per source pixel across
        int type;
        QRectF dragged; // free type: after dragging the left edge to the middle
    };
    const Case cases[] = {
        {"wide.mp4", {974, 554}, 1, 1, {}},
        {"wide.mp4", {974, 554}, 1, 2, {}},
        {"wide.mp4", {974, 554}, 1, 3, {960, 0, 960, 1080}},
        {"anamorphic.mkv", {654, 254}, 2, 1, {}},
        {"anamorphic.mkv", {654, 254}, 2, 2, {}},
        {"anamorphic.mkv", {654, 254}, 2, 3, {160, 0, 160, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " type " + std::to_string(c.type));
        const KTMediaPtr media = item(c.file);
        show(media);
        KTVideoPlayView* view = embed(c.window);
        ASSERT_EQ(view->size(), c.window);
        const int H = media->pixHeight();

        ctl->mtrixCropMode()->button(c.type)->click();
        EXPECT_EQ(media->eumCropType(), c.type);
        if (c.type != 3) {
            ASSERT_NE(view->cropTool(), nullptr);
            const QRectF shown = view->cropTool()->croppingRect();
            ASSERT_FALSE(shown.isEmpty());
            const double ratio = c.type == 1 ? 4.0 / 3.0 : 16.0 / 9.0;
            EXPECT_NEAR(shown.width() / shown.height(), ratio, 0.01);
            expectNear(media->rcCroped(), sourceOf(shown, c.widen, H), 1.0);
            const QRectF source(0, 0, media->pixWidth(), H);
            EXPECT_TRUE(source.contains(media->rcCroped())) << media->rcCroped().x() << "," << media->rcCroped().y();
            continue;
        }
        EXPECT_TRUE(media->rcCroped().isNull()) << "the free type waits for a drag";
        // The edge is taken half a point inside and moved by half the picture.
        const double middle = 7.5 + (c.window.width() - 14) / 2.0;
        const double y = c.window.height() / 2.0;
        mouse(*view, QEvent::MouseButtonPress, {7.5, y}, Qt::LeftButton, Qt::LeftButton);
        mouse(*view, QEvent::MouseMove, {middle, y}, Qt::NoButton, Qt::LeftButton);
        mouse(*view, QEvent::MouseButtonRelease, {middle, y}, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(media->rcCroped(), c.dragged);
        EXPECT_EQ(ctl->lblCropedSize()->text(),
                  QStringLiteral("%1*%2").arg(c.dragged.width() * c.widen).arg(c.dragged.height()));
    }
}

// The region the user draws is the region the conversion keeps: the left
// edge dragged to the middle leaves the blue right half, on square and on
// wide pixels alike.
TEST_F(CropWaterMark, DrawnRegionIsWhatTheOutputShows)
{
    struct Case {
        const char* file;
        QSize window; // the shown picture fills it inside the 7-point inset
        QRectF kept;  // source pixels
    };
    const Case cases[] = {
        {"halves.mp4", {974, 554}, {160, 0, 160, 180}},
        {"halves.mkv", {654, 254}, {160, 0, 160, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const KTMediaPtr media = item(c.file);
        show(media);
        KTVideoPlayView* view = embed(c.window);
        ctl->mtrixCropMode()->button(3)->click();
        const double middle = 7.5 + (c.window.width() - 14) / 2.0;
        const double y = c.window.height() / 2.0;
        mouse(*view, QEvent::MouseButtonPress, {7.5, y}, Qt::LeftButton, Qt::LeftButton);
        mouse(*view, QEvent::MouseMove, {middle, y}, Qt::NoButton, Qt::LeftButton);
        mouse(*view, QEvent::MouseButtonRelease, {middle, y}, Qt::LeftButton, Qt::NoButton);
        ASSERT_EQ(media->rcCroped(), c.kept);

        media->setEumDestFmtType(0);
        media->setVOVCodecName("mpeg4");
        media->setDVOBitrate(2000);
        media->setStrOResolution("320*240");
        media->setIOWidth(320);
        media->setIOHeight(240);
        media->setVOFps(25);
        ConvertOperation job(media);
        testsupport::runJobs({&job}, 1);
        ASSERT_EQ(media->eumCvtState(), KTStateFinished);
        const QImage frame = testsupport::firstFrame(job.outputPath());
        ASSERT_FALSE(frame.isNull());
        // Away from the edges, where the encoder may blur, every point is blue.
        for (double fx : {0.1, 0.5, 0.9})
            for (double fy : {0.1, 0.5, 0.9}) {
                const QColor seen = frame.pixelColor(int(fx * (frame.width() - 1)), int(fy * (frame.height() - 1)));
                EXPECT_GT(seen.blue(), 180) << fx << "," << fy;
                EXPECT_LT(seen.red(), 60) << fx << "," << fy;
            }
    }
}

// Text and picture watermarks at each position and opacity: what the user
// sets reaches the item, the overlay on the video view, and the pixels of a
// real conversion.
TEST_F(CropWaterMark, WatermarkReachesTheVideoAndTheOutput)
{
    struct Case {
        int kind;
        int position;
        double alpha;
        bool background; // red, behind the text
    };
    const Case cases[] = {
        {0, 0, 1.0, false}, {0, 1, 0.8, false}, {0, 2, 0.5, true}, {0, 3, 0.8, false}, {0, 4, 0.6, true},
        {1, 0, 0.8, false}, {1, 1, 1.0, false}, {1, 2, 0.5, false}, {1, 3, 0.3, false}, {1, 4, 0.8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " position " + std::to_string(c.position));
        const KTMediaPtr media = item("dark.mp4");
        media->setEumDestFmtType(0);
        media->setVOVCodecName("mpeg4");
        media->setDVOBitrate(4000);
        media->setStrOResolution("640*360");
        media->setIOWidth(640);
        media->setIOHeight(360);
        media->setVOFps(25);
        media->setVOACodecName("aac");
        media->setDAOSamplerate(44100);
        media->setDAOBitrate(96);
        show(media);
        KTVideoPlayView* view = embed({654, 374});

        setKind(c.kind);
        if (c.kind == 0) {
            ctl->lblWMText()->clear();
            ctl->lblWMText()->setFocus();
            QTest::keyClicks(ctl->lblWMText(), "VELMO");
            ctl->lblWMTextSize()->takeIntValueFrom(48);
            ctl->colorWMText()->setColor(Qt::white);
            ctl->colorWMTextBg()->setColor(Qt::red);
            setBackground(c.background);
        } else {
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(clip("white.png"))});
            sendDrop(ctl->imgViewWM(), data);
            delete data;
        }
        ctl->pBtnWMLocation()->setCurrentIndex(ctl->pBtnWMLocation()->findData(c.position));
        ctl->sliderWMTAlpha()->setValue(int(std::lround(c.alpha * 100)));

        EXPECT_EQ(media->waterMarkType(), c.kind);
        EXPECT_EQ(media->wmItemPosition(), c.position);
        EXPECT_DOUBLE_EQ(media->wmTransValue(), c.alpha);
        EXPECT_EQ(ctl->lblTransValue()->text(), QString::number(c.alpha, 'f', 2));
        if (c.kind == 0) {
            EXPECT_EQ(media->waterMartText(), "VELMO");
            EXPECT_EQ(media->wmTextFontSize(), 48);
            EXPECT_EQ(ctl->stepperWMTextSize()->value(), 48);
        }

        {
            SCOPED_TRACE("on the video view");
            const MarkSeen seen = look(view->grab().toImage(), QRect(7, 7, 640, 360));
            expectPlace(seen, c.position);
            EXPECT_NEAR(seen.peakGreen, 255 * c.alpha, 8);
            EXPECT_EQ(seen.redBackground > 200, c.background) << seen.redBackground;
        }
        {
            SCOPED_TRACE("in the converted output");
            ConvertOperation job(media);
            testsupport::runJobs({&job}, 1);
            ASSERT_EQ(media->eumCvtState(), KTStateFinished);
            const QImage frame = testsupport::firstFrame(job.outputPath());
            ASSERT_EQ(frame.size(), QSize(640, 360));
            const MarkSeen seen = look(frame, frame.rect());
            expectPlace(seen, c.position);
            EXPECT_NEAR(seen.peakGreen, 255 * c.alpha, 30);
            EXPECT_EQ(seen.redBackground > 200, c.background) << seen.redBackground;
        }
    }
}

// Which controls the kind and the media type leave enabled.
TEST_F(CropWaterMark, KindAndMediaTypeEnableTheControls)
{
    struct Case {
        const char* file;
        int kind;
        bool crop;
        bool text; // text field, size field, stepper, both wells, checkbox
        bool picture; // browse button, image view
        bool common; // kind cells, position, opacity
    };
    const Case cases[] = {
        {"vga.mp4", 0, true, true, false, true},
        {"vga.mp4", 1, true, false, true, true},
        {"tone.m4a", 0, false, false, false, false},
        {"tone.m4a", 1, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " kind " + std::to_string(c.kind));
        const KTMediaPtr media = item(c.file);
        media->setWaterMarkType(c.kind);
        media->setWmTransValue(0.35);
        media->setWmTextBgColor(Qt::red);
        setBackground(false);
        show(media);
        if (media->eumMediaType() != MVMediaTypeAudio)
            setKind(c.kind); // the kind rule, as the user runs it
        for (QAbstractButton* cell : ctl->mtrixCropMode()->buttons())
            EXPECT_EQ(cell->isEnabled(), c.crop);
        for (QWidget* w : {(QWidget*)ctl->lblWMText(), (QWidget*)ctl->lblWMTextSize(),
                           (QWidget*)ctl->stepperWMTextSize(), (QWidget*)ctl->colorWMText(),
                           (QWidget*)ctl->colorWMTextBg(), (QWidget*)ctl->btnWMTextBgColor()})
            EXPECT_EQ(w->isEnabled(), c.text) << w->objectName().toStdString();
        EXPECT_EQ(ctl->btnWMBrowse()->isEnabled(), c.picture);
        EXPECT_EQ(ctl->imgViewWM()->isEnabled(), c.picture);
        for (QWidget* w : {(QWidget*)ctl->pBtnWMLocation(), (QWidget*)ctl->sliderWMTAlpha()})
            EXPECT_EQ(w->isEnabled(), c.common) << w->objectName().toStdString();
        for (QAbstractButton* cell : ctl->mtrixWMOption()->buttons())
            EXPECT_EQ(cell->isEnabled(), c.common);
        // Shown is written back, audio too: the kind, the opacity, and no
        // background while the checkbox is off.
        EXPECT_EQ(media->waterMarkType(), c.kind);
        EXPECT_DOUBLE_EQ(media->wmTransValue(), 0.35);
        EXPECT_EQ(ctl->lblTransValue()->text(), "0.35");
        EXPECT_FALSE(media->wmTextBgColor().isValid());
    }
}

// The checkbox, not the item, decides whether the item keeps a background;
// an item without one leaves the well's colour as it was.
TEST_F(CropWaterMark, BackgroundFollowsTheCheckbox)
{
    struct Case {
        bool checked;
        QColor itemBackground;
        QColor well;       // after showing
        QColor background; // the item's after showing
    };
    const QColor none;
    const Case cases[] = {
        {false, Qt::red, Qt::red, none},
        {true, Qt::red, Qt::red, Qt::red},
        {true, none, Qt::blue, Qt::blue},
        {false, none, Qt::blue, none},
    };
    for (const Case& c : cases) {
        ctl->colorWMTextBg()->setColor(Qt::blue);
        setBackground(c.checked);
        const KTMediaPtr media = item("vga.mp4");
        media->setWmTextBgColor(c.itemBackground);
        show(media);
        EXPECT_EQ(ctl->colorWMTextBg()->color(), c.well);
        EXPECT_EQ(media->wmTextBgColor(), c.background);
        // Any later edit writes the same rule.
        QTest::keyClicks(ctl->lblWMText(), "x");
        EXPECT_EQ(media->wmTextBgColor(), c.background);
        EXPECT_EQ(media->waterMartText(), "x");
        // So does a new colour in either well.
        ctl->colorWMText()->setColor(Qt::yellow);
        ctl->colorWMTextBg()->setColor(Qt::green);
        EXPECT_EQ(media->wmTextColor(), QColor(Qt::yellow));
        EXPECT_EQ(media->wmTextBgColor(), c.checked ? QColor(Qt::green) : none);
    }
}

// The stored colours and size come back at the next set-up; what cannot be
// read gives the registered default.
TEST_F(CropWaterMark, StoredDefaultsLoadOrFallBack)
{
    struct Case {
        const char* name;
        QVariant text, background, size;
        QColor wantText, wantBackground;
        const char* wantSize;
    };
    const Case cases[] = {
        {"nothing stored", {}, {}, {}, Qt::white, Qt::black, "40"},
        {"stored", QColor(Qt::yellow), QColor(0, 0, 255, 128), 25, Qt::yellow, QColor(0, 0, 255, 128), "25"},
        {"unreadable", QString("pink-ish"), 12, QString("abc"), Qt::white, Qt::black, "40"},
        {"size not above zero", {}, {}, -3, Qt::white, Qt::black, "40"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(SettingsKeys::WaterMarkTextColorKey, c.text);
        d.setObject(SettingsKeys::WaterMarkTextBGColorKey, c.background);
        d.setObject(SettingsKeys::WaterMarkTextSizeKey, c.size);
        d.synchronize();
        TCRCropWaterMarkCtl fresh(TCRCropWaterMarkCtl::Services{&chooser, {}});
        fresh.loadSetup();
        EXPECT_EQ(fresh.colorWMText()->color(), c.wantText);
        EXPECT_EQ(fresh.colorWMTextBg()->color(), c.wantBackground);
        EXPECT_EQ(fresh.lblWMTextSize()->text(), c.wantSize);
        EXPECT_EQ(fresh.lblTransValue()->text(), QString::number(fresh.transValue(), 'f', 2));
    }
}

// At close the wells' colours are stored always and the size only when above
// zero; nothing is stored while the application quits.
TEST_F(CropWaterMark, ClosingStoresTheDefaults)
{
    struct Case {
        const char* sizeText;
        bool quitting;
        QVariant wantSize; // in the settings file afterwards
        bool coloursStored;
    };
    const Case cases[] = {
        {"33", false, 33, true},
        {"0", false, 25, true},
        {"abc", false, 25, true},
        {"33", true, 25, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sizeText);
        UserDefaults& d = UserDefaults::standardUserDefaults();
        d.setObject(SettingsKeys::WaterMarkTextColorKey, QColor(Qt::white));
        d.setObject(SettingsKeys::WaterMarkTextBGColorKey, QColor(Qt::black));
        d.setObject(SettingsKeys::WaterMarkTextSizeKey, 25);
        d.synchronize();
        show(item("vga.mp4"));
        ctl->colorWMText()->setColor(Qt::green);
        ctl->colorWMTextBg()->setColor(Qt::magenta);
        ctl->lblWMTextSize()->setText(c.sizeText);
        quitting = c.quitting;
        ctl->storeDefaults();
        quitting = false;

        UserDefaults file(sandbox.path("settings.ini"));
        EXPECT_EQ(file.objectForKey(SettingsKeys::WaterMarkTextSizeKey).toInt(), c.wantSize.toInt());
        EXPECT_EQ(file.objectForKey(SettingsKeys::WaterMarkTextColorKey).value<QColor>(),
                  c.coloursStored ? QColor(Qt::green) : QColor(Qt::white));
        EXPECT_EQ(file.objectForKey(SettingsKeys::WaterMarkTextBGColorKey).value<QColor>(),
                  c.coloursStored ? QColor(Qt::magenta) : QColor(Qt::black));
    }
}

// Pictures come from local files or memory only, within a size limit;
// anything else clears the picture, in the view and in the item.
TEST_F(CropWaterMark, PicturesAreLocalAndBounded)
{
    struct Case {
        const char* name;
        bool browse; // through the open panel, else dropped
        QStringList files;
        QString url;  // a dropped link
        QSize memory; // a dropped in-memory picture
        QSize want;   // the picture afterwards; empty: none
    };
    const Case cases[] = {
        {"dropped file", false, {}, QUrl::fromLocalFile(clip("white.png")).toString(), {}, {120, 68}},
        {"dropped huge file", false, {}, QUrl::fromLocalFile(clip("huge.png")).toString(), {}, {}},
        {"dropped broken file", false, {}, QUrl::fromLocalFile(clip("broken.png")).toString(), {}, {}},
        {"dropped link", false, {}, "http://127.0.0.1:9/white.png", {}, {}},
        {"dropped folder", false, {}, QUrl::fromLocalFile(clips->path()).toString(), {}, {}},
        {"dropped picture", false, {}, {}, {50, 40}, {50, 40}},
        {"dropped huge picture", false, {}, {}, {9000, 8}, {}},
        {"browsed file", true, {clip("white.png")}, {}, {}, {120, 68}},
        {"browsed huge file", true, {clip("huge.png")}, {}, {}, {}},
        {"browse cancelled", true, {}, {}, {}, {30, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const KTMediaPtr media = item("vga.mp4");
        show(media);
        setKind(1);
        QImage before(30, 30, QImage::Format_RGB32);
        before.fill(Qt::gray);
        ctl->imgViewWM()->setImage(before);
        if (c.browse) {
            chooser.files = c.files;
            ctl->btnWMBrowse()->click();
        } else {
            QMimeData data;
            if (!c.url.isEmpty())
                data.setUrls({QUrl(c.url)});
            if (!c.memory.isEmpty()) {
                QImage picture(c.memory, QImage::Format_RGB32);
                picture.fill(Qt::white);
                data.setImageData(picture);
            }
            sendDrop(ctl->imgViewWM(), &data);
        }
        EXPECT_EQ(ctl->imgViewWM()->image().size(), c.want.isEmpty() ? QSize(0, 0) : c.want);
        EXPECT_EQ(media->waterMarkImage().size(), c.want.isEmpty() ? QSize(0, 0) : c.want);
        EXPECT_EQ(player.videoPlayView()->hasWaterMark(), !c.want.isEmpty());
    }
}

// Reset empties the text and the picture and writes them into the item.
TEST_F(CropWaterMark, ResetClearsTextAndPicture)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        const KTMediaPtr media = item("vga.mp4");
        media->setWaterMarkType(kind);
        media->setWaterMartText("VELMO");
        QImage picture(20, 20, QImage::Format_RGB32);
        picture.fill(Qt::white);
        media->setWaterMarkImage(picture);
        show(media);
        ASSERT_TRUE(player.videoPlayView()->hasWaterMark());
        ctl->btnWMReset()->click();
        EXPECT_TRUE(ctl->lblWMText()->text().isEmpty());
        EXPECT_TRUE(media->waterMartText().isEmpty());
        EXPECT_TRUE(media->waterMarkImage().isNull());
        EXPECT_FALSE(media->hasWaterMark());
        EXPECT_FALSE(player.videoPlayView()->hasWaterMark());
    }
}
