/*
 * Drives the format settings sheet the way a user would, by finding its child widgets by object
 * name, clicking, typing and choosing profiles, then checking what the sheet writes into each item
 * and into the stored defaults. A fake list delegate stands behind the sheet and wraps around when
 * the sheet steps to the next or previous item, so stepping can be checked on its own. Shared
 * source files are generated once per suite, each item is probed from one of them and filled from
 * a catalogue profile, and a Snapshot of all output fields compares an item before and after in
 * one assertion. Later tests run a real conversion and drive the sheet from the main window.
 */
#include "AppTestFakes.h"
#include "ConvertOperation.h"
#include "ConvertRunner.h"
#include "FormatMenuModel.h"
#include "FormatSettingWndCtl.h"
#include "FormatSettingWndDelegate.h"
#include "FormatUtils.h"
#include "MainWindowHarness.h"
#include "MediaListModel.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QKeySequence>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

// The format sheet, driven through its controls over the bundled catalogue,
// with a fake list behind it and the settings in a temporary file.

namespace {

const QString kMp4 = QStringLiteral("MP4 H.264/AAC (mp4)"); // H.264 2000 25 1280*720, AAC 128 44100
const QString kMkv = QStringLiteral("MKV Matroska (mkv)");
const QString kMp3 = QStringLiteral("MP3 Audio (mp3)"); // MP3 192 44100
const QString kAac = QStringLiteral("AAC Audio (m4a)");
const QString kIBooks = QStringLiteral("iBooks Author (m4v/m4a)");

// Chooses which generated file an item is probed from: the clip with picture and sound, or the
// sound-only one.
enum class Source { Video, Audio };

// The list the sheet steps through: a step hands it the neighbour, the last
// item's next being the first.
class FakeListDelegate : public FormatSettingWndDelegate {
public:
    // Both counts come from the medias list alone, so a test sets what the sheet sees just by
    // assigning that list.
    int mediasCount() const override { return int(medias.size()); }
    int indexOfMedia(const KTMediaPtr& media) const override { return int(medias.indexOf(media)); }
    // The sheet's previous and next buttons reach the list only through these two overrides, so
    // each step taken is also recorded in steps.
    void formatWndPrevDown(QObject*) override { step(-1); }
    void formatWndNextDown(QObject*) override { step(1); }
    // Wraps around in both directions. The inner remainder can be negative in C++, so n is added
    // before the second remainder: from index 0 with by -1 and 3 items, (0 - 1) % 3 is -1, plus 3
    // is 2, and 2 % 3 is 2, the last item. From index 2 with by 1, 3 % 3 gives 0, the first item.
    void step(int by)
    {
        // Recorded before moving, so a test can check which way, and how many times, the sheet
        // asked to step.
        steps << by;
        const int n = mediasCount();
        // Looks up the item the sheet shows now and hands the sheet its neighbour, as a real list
        // would.
        sheet->setMediaSyc(medias[((indexOfMedia(sheet->mediaSyc()) + by) % n + n) % n]);
    }
    QList<KTMediaPtr> medias;
    // Every step asked for, in order: +1 for next and -1 for previous.
    QList<int> steps;
    // Set by the fixture right after the sheet is made; step() dereferences it, so no step can
    // happen before then.
    FormatSettingWndCtl* sheet = nullptr;
};

// An item's output settings, to compare all of them at once.
struct Snapshot {
    // Fields are listed in the same order as the brace initializer in of(), which fills them by
    // position.
    QString fmtName;
    int destType;
    QString ext;
    QString readableV, vcodec, resolution;
    int width, height;
    double fps, vbitrate;
    bool sameQuality;
    QString readableA, acodec;
    double abitrate, samplerate;
    int aspect;
    // The image is compared by its cache key, so two snapshots match only when both refer to the
    // same shared image data, not merely to equal pixels.
    qint64 imageKey;
    QString profileName;

    // Reads every output setting of the item at one moment; later changes to the item do not reach
    // the copy.
    static Snapshot of(const KTMedia& m)
    {
        return {m.strFmtName(),          m.eumDestFmtType(),      m.strOutFileExt(),   m.readableVOCodecName(),
                m.vOVCodecName(),        m.strOResolution(),      m.iOWidth(),         m.iOHeight(),
                m.vOFps(),               m.dVOBitrate(),          m.bSampeQuality(),   m.readableAOCodecName(),
                m.vOACodecName(),        m.dAOBitrate(),          m.dAOSamplerate(),   m.aspectOption(),
                m.imgFormat().cacheKey(), m.strProfileName()};
    }
    // The defaulted comparison checks every field, so a test that expects a single change must
    // also expect every other field to stay as it was.
    bool operator==(const Snapshot&) const = default;
};

// Googletest finds this overload by argument-dependent lookup, so a failed Snapshot comparison
// prints every field on one line instead of raw bytes.
void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << qPrintable(QStringLiteral("{%1 type %2 .%3 | %4/%5 %6 (%7x%8) %9 fps %10 k same %11 | %12/%13 %14 k %15 Hz | "
                                     "aspect %16 image %17 profile '%18'}")
                          .arg(s.fmtName)
                          .arg(s.destType)
                          .arg(s.ext, s.readableV, s.vcodec, s.resolution)
                          .arg(s.width)
                          .arg(s.height)
                          .arg(s.fps)
                          .arg(s.vbitrate)
                          .arg(s.sameQuality)
                          .arg(s.readableA, s.acodec)
                          .arg(s.abitrate)
                          .arg(s.samplerate)
                          .arg(s.aspect)
                          .arg(s.imageKey)
                          .arg(s.profileName));
}

// Builds the image the catalogue gives a profile title, looked up from the "image" entry of that
// profile. Tests use its cache key as the image an item should hold after that profile is chosen.
QImage profileIcon(const QString& title)
{
    return FormatUtils::profileImage(
        FormatUtils::sharedInstance()->fmtDictionaryWitName(title).value("image").toString());
}

// The generated source files live in a temporary directory that is removed when this struct is
// deleted.
struct Sources {
    QTemporaryDir dir;
    QString video; // 320x240 at 25 fps with sound
    QString audio;
};
// Created in SetUpTestSuite and deleted in TearDownTestSuite, so the media files are made once and
// shared by every test of the suite.
Sources* g_sources = nullptr;

class FormatSheetTest : public testing::Test {
public:
    // Runs before the first test of the suite. Both files are generated from lavfi sources: a
    // 320x240 test picture at 25 fps with a 440 Hz tone, encoded to MPEG-4 video at 400k with AAC
    // sound, and the same tone alone as AAC. -shortest cuts the first file to its shorter stream.
    static void SetUpTestSuite()
    {
        g_sources = new Sources;
        g_sources->video = g_sources->dir.filePath("video.mp4");
        testsupport::makeMedia(g_sources->video,
                               {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-f", "lavfi", "-i",
                                "sine=frequency=440:duration=2", "-c:v", "mpeg4", "-b:v", "400k", "-c:a", "aac",
                                "-shortest"});
        g_sources->audio = g_sources->dir.filePath("audio.m4a");
        testsupport::makeMedia(g_sources->audio, {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "aac"});
    }
    static void TearDownTestSuite()
    {
        // Deleting the struct also deletes the temporary directory with both files, so nothing is
        // left behind once the suite ends.
        delete g_sources;
        g_sources = nullptr;
    }

    // Members are destroyed in reverse order of declaration, so the sheet goes first, before the
    // list and alerts it holds pointers to.
    void SetUp() override
    {
        // The fake alerts collect whatever the sheet would show the user, so a test can count
        // alerts and read their text.
        sheet = std::make_unique<FormatSettingWndCtl>(&alerts);
        sheet->setDelegate(&list);
        // Gives the fake list its way back to the sheet, which step() needs in order to move it.
        list.sheet = sheet.get();
    }

    // A probed item filled from a profile, as the loader makes it.
    KTMediaPtr item(Source source, const QString& profile, const QString& name = QStringLiteral("item"))
    {
        // The empty third argument is passed through as it is; the item is named by name, so
        // failures show which case made it.
        auto media =
            testsupport::probedItem(source == Source::Video ? g_sources->video : g_sources->audio, name, QString());
        // Applies the profile the way the loader does, so every item starts from that profile's
        // values.
        FormatUtils::sharedInstance()->fillMediaWithFmtName(media, profile);
        return media;
    }
    void open(const QList<KTMediaPtr>& medias, int index = 0)
    {
        // The list is replaced before the item is set, so the sheet's enabled state for prev and
        // next is worked out against the new list.
        list.medias = medias;
        // Setting the item on a sheet that is already open loads that item's values without
        // closing the sheet.
        sheet->setMediaSyc(medias[index]);
        // Only the first call shows the sheet; later calls within the same test reuse the open
        // window.
        if (!sheet->isVisible()) {
            sheet->open();
            // Waits until the window is really on screen, because key clicks and visibility checks
            // need a shown window.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
        }
    }
    template <class T>
    T* find(const char* name) const
    {
        // Searches all descendants of the sheet by object name, so tests depend on those names.
        T* widget = sheet->findChild<T*>(QLatin1String(name));
        // A missing widget fails the test with its name, rather than passing silently.
        EXPECT_TRUE(widget) << name;
        return widget;
    }
    QComboBox* box(const char* name) const { return find<QComboBox>(name); }
    // The format pop-up uses a FormatMenuModel; if it used another model, qobject_cast would give
    // null here.
    FormatMenuModel* menu() const { return qobject_cast<FormatMenuModel*>(box("pBtnFormat")->model()); }
    // The user picks a profile in the format pop-up.
    void choose(const QString& title)
    {
        // A user's choice both moves the current row and raises activated. setCurrentIndex alone
        // does not emit activated, so the signal is emitted by hand to run the sheet's handler for
        // a choice.
        QComboBox* formats = box("pBtnFormat");
        // A negative row means the title is not in the pop-up, which the next line turns into a
        // failure.
        const int row = menu()->rowOfTitle(title);
        ASSERT_GE(row, 0) << title.toStdString();
        formats->setCurrentIndex(row);
        Q_EMIT formats->activated(row);
    }
    // The user replaces a box's text by typing (every key is a change).
    void type(const char* name, const QString& text)
    {
        // Clears the text with one Delete key and then types each character, so the sheet reacts
        // to each edit as it would to real typing. With an empty text only the Delete is sent.
        QLineEdit* edit = box(name)->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
    }
    // QAbstractButton covers both push and radio buttons, so one helper clicks either kind.
    void click(const char* name) { find<QAbstractButton>(name)->click(); }

    // Keeps the settings file in a temporary place for the length of each test, so the default
    // tests read and write a file of their own.
    testsupport::SettingsSandbox sandbox;
    testsupport::FakeAlerts alerts;
    FakeListDelegate list;
    std::unique_ptr<FormatSettingWndCtl> sheet;
};

} // namespace

// ---- Stepping ------------------------------------------------------------------

TEST_F(FormatSheetTest, SteppingButtonsFollowThePosition)
{
    // Each case gives a list size, the position opened, and whether prev and next should be
    // enabled.
    struct Case {
        int count, index;
        bool prev, next;
    };
    // The ends disable the buttons even though the fake list wraps around: a single item has
    // neither button, and the middle of three has both.
    const Case cases[] = {{1, 0, false, false}, {3, 0, false, true}, {3, 1, true, true}, {3, 2, true, false}};
    QList<KTMediaPtr> three;
    for (int i = 0; i < 3; ++i)
        three << item(Source::Video, kMp4, QStringLiteral("v%1").arg(i));
    // The same open sheet is reused across cases; open() swaps in a shorter or longer list and a
    // new position each time.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " items, at " << c.index);
        open(three.mid(0, c.count), c.index);
        EXPECT_EQ(find<QPushButton>("btnPrev")->isEnabled(), c.prev);
        EXPECT_EQ(find<QPushButton>("btnNext")->isEnabled(), c.next);
    }
}

// Stepping must first write the shown item's controls into that item, then load the neighbour's
// own values into the controls.
TEST_F(FormatSheetTest, SteppingWritesTheShownItemFirst)
{
    QList<KTMediaPtr> items;
    for (int i = 0; i < 3; ++i)
        items << item(Source::Video, kMp4, QStringLiteral("v%1").arg(i));
    // Taken before the sheet opens, to show that stepping away from the first item does not touch
    // the second.
    const Snapshot secondBefore = Snapshot::of(*items[1]);
    open(items, 0);

    // The bit-rate box is disabled under same quality, so custom has to be chosen before typing.
    click("mtrxBitrateCustom");
    type("pCombVBitrate", "1500");
    click("btnNext");
    EXPECT_EQ(list.steps, QList<int>{1});
    // The typed rate reached the first item on the step, without Done being pressed.
    EXPECT_EQ(items[0]->dVOBitrate(), 1500);
    EXPECT_FALSE(items[0]->bSampeQuality());
    // The fake list moved the sheet to index 1.
    EXPECT_EQ(sheet->mediaSyc(), items[1]);
    EXPECT_EQ(Snapshot::of(*items[1]), secondBefore);
    EXPECT_TRUE(find<QPushButton>("btnPrev")->isEnabled());
    // The next item's own values are shown, not what the last one left.
    EXPECT_TRUE(find<QRadioButton>("mtrxBitrateSameQuality")->isChecked());
    EXPECT_FALSE(box("pCombVBitrate")->isEnabled());

    // This frame rate is written into the second item when stepping back, as the first test half
    // did with the bit rate.
    type("pCombFps", "24");
    click("btnPrev");
    EXPECT_EQ(list.steps, (QList<int>{1, -1}));
    EXPECT_EQ(items[1]->vOFps(), 24);
    EXPECT_EQ(sheet->mediaSyc(), items[0]);
    // Back on the first item, the box shows the 1500 it kept.
    EXPECT_EQ(box("pCombVBitrate")->currentText(), "1500");
    // Stepping never closes the sheet.
    EXPECT_TRUE(sheet->isVisible());
}

// ---- The format pop-up ---------------------------------------------------------------

TEST_F(FormatSheetTest, PopUpListsTheProfilesForTheSource)
{
    // The expected lines are built from the catalogue itself, so a change to the bundled profiles
    // changes the expectation along with them.
    const FormatUtils& catalogue = *FormatUtils::sharedInstance();
    auto titles = [](const QList<QVariantMap>& profiles) {
        QStringList list;
        for (const QVariantMap& p : profiles)
            list << p.value("title").toString();
        return list;
    };
    // Turns one section into text lines: "# " before the header, two spaces before each title, and
    // "--" for a separator when another section follows.
    auto rows = [&](const QString& header, const QStringList& profiles, bool separator) {
        QStringList lines{"# " + header};
        for (const QString& title : profiles)
            lines << "  " + title;
        if (separator)
            lines << "--";
        return lines;
    };
    // The audio section comes last for both sources, so it has no separator after it.
    const QStringList audioRows = rows("Audio Formats", titles(catalogue.aryAudioFmts()), false);
    struct Case {
        Source source;
        QString profile;
        QStringList expected;
    };
    // A video source gets devices, video formats and audio formats; an audio source gets audio
    // formats only.
    const Case cases[] = {
        {Source::Video, kMkv,
         rows("Devices", titles(catalogue.aryDevices()), true) + rows("Video Formats", titles(catalogue.aryVideoFmts()), true)
             + audioRows},
        {Source::Audio, kMp3, audioRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        open({item(c.source, c.profile)});
        FormatMenuModel* model = menu();
        QStringList shown;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex at = model->index(row, 0);
            // Each row says through KindRole whether it is a header, a separator or a profile.
            const int kind = at.data(FormatMenuModel::KindRole).toInt();
            // Only profile rows may be enabled; headers and separators must not be choosable.
            const bool choosable = at.flags() & Qt::ItemIsEnabled;
            if (kind == FormatMenuModel::Header) {
                shown << "# " + at.data().toString();
                EXPECT_FALSE(choosable);
            } else if (kind == FormatMenuModel::Separator) {
                shown << "--";
                EXPECT_FALSE(choosable);
            } else {
                shown << "  " + at.data().toString();
                EXPECT_TRUE(choosable);
                // The entry's picture, 36 high.
                const QIcon icon = at.data(Qt::DecorationRole).value<QIcon>();
                ASSERT_FALSE(icon.availableSizes().isEmpty()) << at.data().toString().toStdString();
                // The first available icon size must be 36 pixels high, which matches the scaling
                // checked in the next test.
                EXPECT_EQ(icon.availableSizes().first().height(), 36);
            }
        }
        EXPECT_EQ(shown, c.expected);
        // The pop-up and the sheet both show the profile the item was filled with.
        EXPECT_EQ(box("pBtnFormat")->currentText(), c.profile);
        EXPECT_EQ(sheet->formatTitle(), c.profile);
    }
}

// menuIcon scales to a height of 36 and keeps the width in proportion: 100x50 becomes 72x36, since
// 100 * 36 / 50 = 72; 50x100 becomes 18x36; 10x7 gives 51.4, which ends as 51. A null image gives
// a null 0x0 icon.
TEST_F(FormatSheetTest, PopUpIconsKeepTheirProportions)
{
    struct Case {
        QSize image, icon;
    };
    for (const Case& c : {Case{{64, 64}, {36, 36}}, Case{{100, 50}, {72, 36}}, Case{{50, 100}, {18, 36}},
                          Case{{10, 7}, {51, 36}}, Case{{}, {0, 0}}}) {
        // An empty size in the case stands for a null image, with no pixels filled.
        QImage image;
        if (!c.image.isEmpty()) {
            image = QImage(c.image, QImage::Format_ARGB32);
            image.fill(Qt::red);
        }
        const QImage icon = FormatMenuModel::menuIcon(image);
        EXPECT_EQ(icon.size(), c.icon) << c.image.width() << "x" << c.image.height();
        // A null icon has no pixel to read, so the colour check only runs on real icons.
        if (!icon.isNull()) {
            // The middle pixel stays red, so the picture is scaled and not just resized into a
            // blank image.
            EXPECT_EQ(icon.pixelColor(icon.width() / 2, icon.height() / 2), QColor(Qt::red));
        }
    }
}

// Key moves in the pop-up must skip header and separator rows and always land on a profile.
TEST_F(FormatSheetTest, HeadersCannotBeChosenWithTheKeys)
{
    open({item(Source::Video, kMp4)});
    QComboBox* formats = box("pBtnFormat");
    FormatMenuModel* model = menu();
    int activations = 0;
    // Each activation the keys cause must point at a profile row.
    QObject::connect(formats, &QComboBox::activated, formats, [&](int row) {
        ++activations;
        EXPECT_EQ(model->index(row, 0).data(FormatMenuModel::KindRole).toInt(), FormatMenuModel::Profile) << row;
    });
    // Key clicks are sent to the combo box itself with focus and no open list.
    formats->setFocus();
    auto currentIsAProfile = [&](const char* after) {
        EXPECT_EQ(model->index(formats->currentIndex(), 0).data(FormatMenuModel::KindRole).toInt(),
                  FormatMenuModel::Profile)
            << "after " << after << ", row " << formats->currentIndex();
        EXPECT_FALSE(sheet->formatTitle().isEmpty()) << after;
    };

    QTest::keyClick(formats, Qt::Key_Home);
    // Row 0 is the first header, so Home has to skip down to row 1.
    EXPECT_EQ(formats->currentIndex(), 1); // the first device, not the header above it
    QTest::keyClick(formats, Qt::Key_Up);
    // Up from the first profile cannot move onto the header above it, so the row stays put.
    EXPECT_EQ(formats->currentIndex(), 1);
    QSet<int> visited{1};
    // One Down per row is more than the number of profiles, so the walk is sure to reach the last
    // profile and then try to go past it.
    for (int i = 0; i < model->rowCount(); ++i) {
        QTest::keyClick(formats, Qt::Key_Down);
        currentIsAProfile("Down");
        visited << formats->currentIndex();
    }
    // Walking down reaches every profile and nothing else.
    QSet<int> profiles;
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(FormatMenuModel::KindRole).toInt() == FormatMenuModel::Profile)
            profiles << row;
    // Compared as sets: the walk must have visited every profile row and no other kind of row.
    EXPECT_EQ(visited, profiles);
    // Also checks End, paging, and the letter keys the combo box uses to search, so every way the
    // keys move ends on a profile and leaves a title shown.
    for (Qt::Key key : {Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_D, Qt::Key_V, Qt::Key_A}) {
        QTest::keyClick(formats, key);
        currentIsAProfile(qPrintable(QKeySequence(key).toString()));
    }
    // Moving with the keys raises activated, so the lambda above checked at least one row.
    EXPECT_GT(activations, 0);
}

// ---- What confirming writes --------------------------------------------------------------

struct ConfirmCase {
    const char* name;
    Source source;
    // Used both to fill the item and to name it, so the run shows which case failed.
    QString profile;                        // the item's profile when the sheet opens
    // May be null; runs on the item after it is filled and before the sheet opens.
    std::function<void(KTMedia&)> prepare;  // the item's state before that
    // May be null; it is the user's part while the sheet is open, before Done.
    std::function<void(FormatSheetTest&)> act;
    // Gets the item's snapshot and changes only the fields Done should alter; every other field
    // must stay as it was.
    std::function<void(Snapshot&, const KTMedia&)> expect; // the changes from the item's snapshot
};

// Each confirm case runs through the same path: build, prepare, expect, open, act, Done, compare.
class FormatSheetConfirm : public FormatSheetTest {
public:
    // The whole table runs under a comma locale: typed and stored numbers
    // are read and written with a point all the same.
    void run(const ConfirmCase& c, KTMediaPtr* result = nullptr)
    {
        // Names the failing case in every assertion message.
        SCOPED_TRACE(c.name);
        KTMediaPtr media = item(c.source, c.profile, QString::fromLatin1(c.name));
        if (c.prepare)
            c.prepare(*media);
        // The expectation starts from the prepared item, so prepare values that Done keeps need no
        // mention in expect.
        Snapshot expected = Snapshot::of(*media);
        c.expect(expected, *media);
        // Each case opens a single item, so there is nowhere to step to.
        open({media});
        if (c.act)
            c.act(*this);
        click("btnDone");
        // A Done that the sheet accepts closes it.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(Snapshot::of(*media), expected);
        // An accepted Done shows no alert; when one is shown, the first alert's text is printed.
        EXPECT_TRUE(alerts.shown.isEmpty()) << alerts.shown.value(0).text.toStdString();
        // Hands the finished item out so a test can take it further, as the conversion test does.
        if (result)
            *result = media;
    }
    // Sets a German locale, where the decimal separator is a comma, for every test of this
    // fixture; the guard is expected to put the previous locale back when it goes.
    testsupport::LocaleGuard comma{"de_DE.UTF-8"};
};

// Leaves the item on a custom rate of 2000, so that choosing same quality on the sheet is a real
// change.
void sameQualityOff(KTMedia& m)
{
    m.setBSampeQuality(false);
    m.setDVOBitrate(2000);
}

// The bit-rate box is disabled under same quality, so this clicks custom first, then clears the
// box and types each character, as type() does.
std::function<void(FormatSheetTest&)> typedBitrate(const char* text)
{
    // Captures only the pointer, which stays valid because every caller passes a string literal.
    return [text](FormatSheetTest& t) {
        t.sheet->findChild<QRadioButton*>("mtrxBitrateCustom")->click();
        QLineEdit* edit = t.sheet->findChild<QComboBox*>("pCombVBitrate")->lineEdit();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, QString::fromLatin1(text));
    };
}

// Sets a whole text at once with no key events, unlike type(), so no check that runs per key is
// triggered while the text is put in.
void setText(FormatSheetTest& t, const char* name, const QString& text)
{
    t.sheet->findChild<QComboBox*>(QLatin1String(name))->setEditText(text);
}

TEST_F(FormatSheetConfirm, WritesTheControlsIntoTheItem)
{
    // The cases only test the comma locale if that locale can be set on this machine.
    ASSERT_TRUE(comma.isAvailable());
    // Makes sure the source reports a real video rate, since the same-quality case expects that
    // rate divided by 1000.
    ASSERT_GT(item(Source::Video, kMp4)->videoBitrate(), 10000);
    std::vector<ConfirmCase> cases = {
        {"NothingChanged", Source::Video, kMp4, nullptr, nullptr, [](Snapshot&, const KTMedia&) {}},
        {"SameQualityIgnoresTheBox", Source::Video, kMp4, sameQualityOff,
         [](FormatSheetTest& t) {
             typedBitrate("1500")(t);
             t.sheet->findChild<QRadioButton*>("mtrxBitrateSameQuality")->click();
         },
         [](Snapshot& s, const KTMedia& m) {
             // Under same quality the stored rate is the source's own rate in thousands, and the
             // typed 1500 is dropped.
             s.vbitrate = m.videoBitrate() / 1000.0;
             s.sameQuality = true;
         }},
        {"TypedBitRate", Source::Video, kMp4, nullptr, typedBitrate("1500"),
         [](Snapshot& s, const KTMedia&) {
             s.vbitrate = 1500;
             s.sameQuality = false;
         }},
        {"SizeWithBlanks", Source::Video, kMp4, nullptr,
         [](FormatSheetTest& t) { setText(t, "pCombResolution", " 640 * 360"); },
         [](Snapshot& s, const KTMedia&) {
             // The blanks are removed from the stored size, and the width and height are read from
             // both sides of the star.
             s.resolution = "640*360";
             s.width = 640;
             s.height = 360;
         }},
        // An emptied box gives the file the profile's value, and the row
        // says so.
        {"EmptiedBoxesTakeTheProfilesValues", Source::Video, kMp4,
         [](KTMedia& m) {
             // Prepared values differ from the profile's 44100 Hz, 128 and 25 fps, so emptying the
             // boxes visibly brings the profile's values back.
             m.setDAOSamplerate(22050);
             m.setDAOBitrate(96);
             m.setVOFps(12);
         },
         [](FormatSheetTest& t) {
             t.type("pCombSamplerate", "");
             t.type("pCombABitrate", "");
             t.type("pCombFps", "");
         },
         [](Snapshot& s, const KTMedia&) {
             // These match the kMp4 profile's audio and frame rate noted at the top.
             s.samplerate = 44100;
             s.abitrate = 128;
             s.fps = 25;
         }},
        {"FractionalFrameRate", Source::Video, kMp4, nullptr, [](FormatSheetTest& t) { t.type("pCombFps", "29.97"); },
         [](Snapshot& s, const KTMedia&) { s.fps = 29.97; }},
        {"AudioNumbers", Source::Video, kMp4, nullptr,
         [](FormatSheetTest& t) {
             t.type("pCombABitrate", "192");
             t.type("pCombSamplerate", "48000");
         },
         [](Snapshot& s, const KTMedia&) {
             s.abitrate = 192;
             s.samplerate = 48000;
         }},
        {"AudioSourceWithAnAudioProfile", Source::Audio, kAac, nullptr, [](FormatSheetTest& t) { t.choose(kMp3); },
         [](Snapshot& s, const KTMedia&) {
             // Choosing another audio profile updates the name, extension, both codec names and
             // the image, but leaves the rates as they were.
             s.fmtName = kMp3;
             s.ext = "mp3";
             s.readableA = "MP3";
             s.acodec = "libmp3lame";
             s.imageKey = profileIcon(kMp3).cacheKey();
         }},
        // The loader gives an audio file the iBooks Author profile when that
        // is the default: its output is still audio only, and the video
        // settings come from the (hidden) video boxes.
        {"AudioSourceUnderAVideoProfile", Source::Audio, kIBooks, nullptr,
         [](FormatSheetTest& t) { EXPECT_EQ(t.sheet->formatTitle(), kIBooks); },
         [](Snapshot& s, const KTMedia&) {
             // The video fields come from the sheet's hidden video boxes, and the source's audio
             // settings are kept as they were.
             s.destType = 4;
             s.readableV = "H.264";
             s.vcodec = "libx264";
             s.resolution = "1280*720";
             s.width = 1280;
             s.height = 720;
             s.fps = 30;
         }},
        {"VideoSourceWithAnAudioProfile", Source::Video, kMp4, nullptr,
         [](FormatSheetTest& t) {
             t.choose(kMp3);
             // Under an audio profile the video boxes are disabled and emptied, so nothing from
             // them can reach the item.
             for (const char* name : {"pCombVCodec", "pCombResolution", "pCombFps", "pCombVBitrate"}) {
                 EXPECT_FALSE(t.box(name)->isEnabled()) << name;
                 EXPECT_EQ(t.box(name)->count(), 0) << name;
             }
         },
         [](Snapshot& s, const KTMedia&) {
             s.fmtName = kMp3;
             s.destType = 4;
             s.ext = "mp3";
             s.readableA = "MP3";
             s.acodec = "libmp3lame";
             // The rate becomes 192, the MP3 profile's, while the sample rate stays 44100, which
             // both profiles share.
             s.abitrate = 192;
             s.imageKey = profileIcon(kMp3).cacheKey();
         }},
        {"CodecMissingFromTheMap", Source::Video, kMp4, nullptr, [](FormatSheetTest& t) { t.type("pCombVCodec", "Foo"); },
         [](Snapshot& s, const KTMedia&) {
             // A codec the map does not know keeps the typed name for display, while the internal
             // codec name is left empty.
             s.readableV = "Foo";
             s.vcodec = QString();
         }},
        {"EmptyTextsKeepTheItemsOwn", Source::Video, kMp4, nullptr,
         [](FormatSheetTest& t) {
             // An empty text, a text of blanks, or an empty size leaves the item's values
             // untouched.
             t.type("pCombVCodec", "");
             t.type("pCombACodec", " ");
             setText(t, "pCombResolution", "");
         },
         [](Snapshot&, const KTMedia&) {}},
        // Values that the profile's lists lack are shown as they are and kept.
        {"OwnValuesMissingFromTheLists", Source::Video, kMp4,
         [](KTMedia& m) {
             // None of these values is in the MP4 profile's lists; opening and confirming must
             // keep all of them.
             m.setVOFps(12);
             m.setDAOSamplerate(11025);
             m.setReadableAOCodecName("Opus");
             m.setVOACodecName("libopus");
             m.setStrOResolution("500*300");
         },
         nullptr, [](Snapshot& s, const KTMedia&) {
             // Only width and height change, because Done fills them from the kept size text.
             s.width = 500;
             s.height = 300;
         }},
        {"FormatNameThatNoEntryHas", Source::Video, kMp4, [](KTMedia& m) { m.setStrFmtName("Gone"); },
         [](FormatSheetTest& t) { EXPECT_EQ(t.box("pBtnFormat")->currentIndex(), -1); },
         [](Snapshot& s, const KTMedia&) { s.imageKey = QImage().cacheKey(); }},
        {"IBooksAuthorWritesItsOwnProfile", Source::Video, kMp4, nullptr,
         [](FormatSheetTest& t) {
             // Choosing this profile hides the video and audio groups and shows the profile group
             // with its name and picture instead.
             t.choose(kIBooks);
             EXPECT_FALSE(t.find<QGroupBox>("boxVideo")->isVisible());
             EXPECT_FALSE(t.find<QGroupBox>("boxAudio")->isVisible());
             EXPECT_TRUE(t.find<QGroupBox>("boxProfile")->isVisible());
             EXPECT_EQ(t.box("pBtnProfile")->currentText(), kIBooks);
             EXPECT_FALSE(t.find<QLabel>("profileImgView")->pixmap().isNull());
         },
         [](Snapshot& s, const KTMedia&) {
             s.fmtName = kIBooks;
             // The extension and frame rate come from the iBooks Author profile, while the codecs
             // and sizes are left as they were.
             s.ext = "m4v";
             s.fps = 30;
             s.imageKey = profileIcon(kIBooks).cacheKey();
         }},
    };
    // Each aspect option is prepared as the next one round, (option + 1) % 4, so the item always
    // starts on a different option: option 3 starts from 0. The pop-up's row becomes the stored
    // option.
    for (int option = 0; option < 4; ++option)
        cases.push_back({"AspectOption", Source::Video, kMp4, [option](KTMedia& m) { m.setAspectOption((option + 1) % 4); },
                         [option](FormatSheetTest& t) { t.box("pBtnAspect")->setCurrentIndex(option); },
                         [option](Snapshot& s, const KTMedia&) { s.aspect = option; }});
    for (const ConfirmCase& c : cases)
        run(c);
}

// Values the output cannot take are refused on Done with an alert that
// names the allowed range: the sheet stays open and the item keeps what it
// had, until the value is put right.
TEST_F(FormatSheetConfirm, RefusesValuesTheOutputCannotTake)
{
    // says is a part that the one alert's text must contain.
    struct Case {
        const char* name;
        std::function<void(FormatSheetTest&)> act;
        const char* says;
    };
    // Covers sizes outside 2 to 8192, an odd size under H.264, a size with nothing after the star,
    // bad frame rates, video bit rates out of range or not numbers, an audio rate past the codec's
    // limit, and a sample rate that is too low.
    const Case cases[] = {
        {"HugeSize", [](FormatSheetTest& t) { setText(t, "pCombResolution", "16000*16000"); }, "from 2 to 8192"},
        {"HugerSize", [](FormatSheetTest& t) { setText(t, "pCombResolution", "99999*99999"); }, "from 2 to 8192"},
        {"OddSizeForH264", [](FormatSheetTest& t) { setText(t, "pCombResolution", "641*360"); }, "even numbers"},
        {"SizeEndingWithTheStar", [](FormatSheetTest& t) { setText(t, "pCombResolution", "640*"); }, "from 2 to 8192"},
        {"FrameRateThatIsNoNumber", [](FormatSheetTest& t) { t.type("pCombFps", "abc"); }, "above 0 and at most 240"},
        {"FrameRateZero", [](FormatSheetTest& t) { t.type("pCombFps", "0"); }, "above 0 and at most 240"},
        {"FrameRateTooHigh", [](FormatSheetTest& t) { t.type("pCombFps", "241"); }, "above 0 and at most 240"},
        {"HugeBitRate", typedBitrate("99999999999"), "from 10 to 100000 kbps"},
        {"BitRateBelowTen", typedBitrate("5"), "from 10 to 100000 kbps"},
        {"BitRateThatIsNoNumber", typedBitrate("abc"), "from 10 to 100000 kbps"},
        {"AudioBitRateAboveTheCodecs", [](FormatSheetTest& t) { t.type("pCombABitrate", "999"); },
         "for aac must be from 8 to 512 kbps"},
        {"SampleRateTooLow", [](FormatSheetTest& t) { t.type("pCombSamplerate", "1000"); }, "from 8000 to 192000 Hz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case, so each Done is expected to raise exactly one alert.
        alerts.shown.clear();
        KTMediaPtr media = item(Source::Video, kMp4, QString::fromLatin1(c.name));
        // A second item is there so that Next would have somewhere to go.
        open({media, item(Source::Video, kMp4)});
        c.act(*this);
        // (The same-quality choice alone is written at once.)
        const Snapshot before = Snapshot::of(*media);
        click("btnDone");
        // A refused Done keeps the sheet open.
        EXPECT_TRUE(sheet->isVisible());
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_TRUE(alerts.shown[0].text.contains(QLatin1String(c.says))) << alerts.shown[0].text.toStdString();
        EXPECT_EQ(Snapshot::of(*media), before);
        // Stepping is held too.
        click("btnNext");
        EXPECT_EQ(alerts.shown.size(), 2);
        EXPECT_EQ(sheet->mediaSyc(), media);
        EXPECT_EQ(Snapshot::of(*media), before);
        // Closes the sheet without writing, so the next case opens afresh.
        sheet->cancelDown();
    }
}

// A landscape profile chosen for an upright picture taller than wide gives
// the turned size, as the loader does.
TEST_F(FormatSheetTest, LandscapeProfileOnAPortraitSourceIsTurned)
{
    const QString portrait = sandbox.path("portrait.mp4");
    // Copies the clip with a rotation tag of 90 degrees, so the probe reports a picture taller
    // than it is wide.
    testsupport::makeMedia(portrait, {"-i", g_sources->video, "-c", "copy", "-metadata:s:v", "rotate=90"});
    auto media = testsupport::probedItem(portrait, "portrait", QString());
    ASSERT_GT(media->pixHeight(), media->pixWidth());
    // Filled from MKV first, so that choosing MP4 on the sheet is what turns the size.
    FormatUtils::sharedInstance()->fillMediaWithFmtName(media, kMkv);
    open({media});
    choose(kMp4);
    // The MP4 profile's 1280*720 is shown turned, with width and height swapped.
    EXPECT_EQ(box("pCombResolution")->currentText(), "720*1280");
    // The other sizes in the list are turned as well.
    EXPECT_GE(box("pCombResolution")->findText("1080*1920"), 0);
    click("btnDone");
    EXPECT_TRUE(alerts.shown.isEmpty());
    EXPECT_EQ(media->strOResolution(), "720*1280");
    EXPECT_EQ(media->iOWidth(), 720);
    EXPECT_EQ(media->iOHeight(), 1280);
}

// One row as the sheet leaves it converts with the real ffmpeg to what the
// sheet shows; a row whose codec the catalogue does not know fails with the
// reason and never starts ffmpeg.
TEST_F(FormatSheetConfirm, RowsConvertAsTheSheetLeftThem)
{
    // Both rows need the comma locale, the same as the other confirm tests.
    ASSERT_TRUE(comma.isAvailable());
    KTMediaPtr good, unknown;
    // Every tuned value must reach ffmpeg: the rate, the size with blanks, 29.97 fps and 48000 Hz.
    run({"Tuned", Source::Video, kMp4, nullptr,
         [](FormatSheetTest& t) {
             typedBitrate("300")(t);
             setText(t, "pCombResolution", " 320 * 180");
             t.type("pCombFps", "29.97");
             t.type("pCombSamplerate", "48000");
         },
         [](Snapshot& s, const KTMedia&) {
             s.vbitrate = 300;
             s.sameQuality = false;
             s.resolution = "320*180";
             s.width = 320;
             s.height = 180;
             s.fps = 29.97;
             s.samplerate = 48000;
         }},
        &good);
    // This row keeps an empty internal video codec, so the conversion must refuse it.
    run({"Unknown", Source::Video, kMp4, nullptr, [](FormatSheetTest& t) { t.type("pCombVCodec", "Foo"); },
         [](Snapshot& s, const KTMedia&) {
             s.readableV = "Foo";
             s.vcodec = QString();
         }},
        &unknown);
    ASSERT_TRUE(good && unknown);

    // Points the conversion at the ffmpeg binary given by the build for this test only; it is
    // cleared again once the jobs are done.
    ConvertOperation::setFfmpegLaunchPath(QStringLiteral(VELMO_FFMPEG));
    // Gives each row an output name with -out added to the one it has.
    for (const KTMediaPtr& row : {good, unknown})
        row->setStrOutFileName(row->strOutFileName() + "-out");
    ConvertOperation convert(good), refuse(unknown);
    testsupport::runJobs({&convert, &refuse}, 2);
    // Clearing the launch path keeps it from affecting later tests.
    ConvertOperation::setFfmpegLaunchPath(QString());

    // On failure the conversion's reason is printed.
    EXPECT_EQ(good->eumCvtState(), KTStateFinished) << convert.failureReason().toStdString();
    const QJsonObject probe = testsupport::ffprobe(convert.outputPath());
    const QJsonObject video = testsupport::streamOf(probe, "video");
    EXPECT_EQ(video.value("codec_name").toString(), "h264");
    EXPECT_EQ(video.value("width").toInt(), 320);
    EXPECT_EQ(video.value("height").toInt(), 180);
    // 29.97 fps is reported as the fraction 2997/100.
    EXPECT_EQ(video.value("r_frame_rate").toString(), "2997/100");
    const QJsonObject audio = testsupport::streamOf(probe, "audio");
    EXPECT_EQ(audio.value("codec_name").toString(), "aac");
    EXPECT_EQ(audio.value("sample_rate").toString(), "48000");

    // The unknown codec ends the row cancelled, with a reason that names the missing video codec
    // and no output file.
    EXPECT_EQ(unknown->eumCvtState(), KTStateCancelled);
    EXPECT_TRUE(refuse.hasFailed());
    EXPECT_TRUE(refuse.failureReason().contains("no video codec")) << refuse.failureReason().toStdString();
    EXPECT_TRUE(refuse.outputPath().isEmpty());
}

// ---- The resolution check ------------------------------------------------------------------

TEST_F(FormatSheetTest, ResolutionCheckRunsOnTypingOnly)
{
    // Loading items, even one whose size has no "*", raises nothing.
    QList<KTMediaPtr> items{item(Source::Video, kMp4, "a"), item(Source::Video, kMp4, "b"),
                            item(Source::Video, kMp4, "c")};
    // The third item's size has no star, to show that loading it raises nothing.
    items[1]->setStrOResolution("640*480");
    items[2]->setStrOResolution("1280");
    // Steps through every item, back and forth, to check that loading never triggers the check.
    for (int i : {0, 1, 2, 0})
        open(items, i);
    EXPECT_TRUE(alerts.shown.isEmpty());

    struct Case {
        const char* name;
        // Every case starts on item 0 and then opens its own item, so the box holds that item's
        // text before typing.
        int item;   // the item shown
        // Typing starts from this index in the size box.
        int cursor; // where the typing starts
        QList<Qt::Key> keys;
        QString text; // the box's text afterwards
        int alerts;
    };
    // Traced on "1280*720": cursor 5 and Backspace, or cursor 4 and Delete, remove the star, raise
    // one alert and restore the text; a second star is refused the same way. Deleting the 0 and
    // typing 9 gives "1289*720" quietly. Three Backspaces from the end leave "1280*", which the
    // check allows while typing. A fourth removes the star, so the box falls back to "1280*", the
    // last good text.
    const Case cases[] = {
        {"DeletingTheStar", 0, 5, {Qt::Key_Backspace}, "1280*720", 1},
        {"DeletingTheStarForward", 0, 4, {Qt::Key_Delete}, "1280*720", 1},
        {"ASecondStar", 0, 8, {Qt::Key_Asterisk}, "1280*720", 1},
        {"DigitsAroundTheStar", 0, 4, {Qt::Key_Backspace, Qt::Key_9}, "1289*720", 0},
        {"EndingWithTheStar", 0, 8, {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace}, "1280*", 0},
        {"BackToTheLastGoodText", 0, 8,
         {Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace, Qt::Key_Backspace}, "1280*", 1},
        // Each item's own text is what the check falls back to.
        {"AnotherItemsOwnText", 1, 3, {Qt::Key_Delete}, "640*480", 1},
    };
    QComboBox* resolution = box("pCombResolution");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opening item 0 first and then the case's item reloads the text, and the last good text,
        // from that item.
        open(items, 0);
        open(items, c.item);
        alerts.shown.clear();
        resolution->lineEdit()->setCursorPosition(c.cursor);
        for (Qt::Key key : c.keys)
            QTest::keyClick(resolution->lineEdit(), key);
        EXPECT_EQ(resolution->currentText(), c.text);
        // The sheet's last good text always matches what the box shows afterwards.
        EXPECT_EQ(sheet->strLastCorrectRes(), c.text);
        ASSERT_EQ(alerts.shown.size(), c.alerts);
        for (const auto& alert : alerts.shown) {
            // Every alert of the check has this exact title, text and single OK button.
            EXPECT_EQ(alert.title, "input right format");
            EXPECT_EQ(alert.text, "Like this 640*480");
            EXPECT_EQ(alert.buttons, QStringList{"OK"});
        }
    }
}

// ---- Use as default, and Cancel ---------------------------------------------------------------

TEST_F(FormatSheetTest, UseAsDefaultStoresTheChosenProfile)
{
    // The four keys that a Done with "use as default" can write.
    const char* keys[] = {SettingsKeys::AppDefaultVideoCodecNameKey, SettingsKeys::AppDefaultAudioCodecNameKey,
                          SettingsKeys::DefaultProfileKey, SettingsKeys::UseIBooksAuthor};
    struct Case {
        const char* name;
        Source source;
        QString profile, choice;
        bool on;
        // Read back as strings: a key not in the file gives an empty string.
        QStringList stored; // the four keys as the file holds them; empty: not stored
    };
    // A video source writes the video default even with an audio profile chosen; an audio source
    // writes the audio default. iBooks Author writes the default profile key and sets
    // UseIBooksAuthor to "true". With the box off nothing is written.
    const Case cases[] = {
        {"VideoProfile", Source::Video, kMp4, kMkv, true, {kMkv, "", "", "false"}},
        {"AudioProfile", Source::Audio, kMp3, kAac, true, {"", kAac, "", "false"}},
        {"IBooksAuthor", Source::Video, kMp4, kIBooks, true, {"", "", kIBooks, "true"}},
        // A video source's choice is the default of new video files, also
        // when the item was given an audio profile before.
        {"VideoSourceThatHadAnAudioProfile", Source::Video, kMp3, kMp4, true, {kMp4, "", "", "false"}},
        {"AudioProfileForAVideoSource", Source::Video, kMp4, kMp3, true, {kMp3, "", "", "false"}},
        {"BoxOff", Source::Video, kMp4, kMkv, false, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // Each case starts with all four keys removed from the file.
        for (const char* key : keys)
            defaults.removeObjectForKey(QLatin1String(key));
        defaults.synchronize();
        open({item(c.source, c.profile)});
        choose(c.choice);
        find<QCheckBox>("btnChkDefault")->setChecked(c.on);
        click("btnDone");
        // What the file holds without another synchronize.
        QSettings disk(defaults.storePath(), QSettings::IniFormat);
        QStringList stored;
        for (const char* key : keys)
            stored << disk.value(QLatin1String(key)).toString();
        EXPECT_EQ(stored, c.stored);
    }
}

// Cancel drops the profile, the codec, the frame rate and the default box; only the same-quality
// choice, which is written on the click, survives.
TEST_F(FormatSheetTest, CancelWritesNothingButTheSameQualityChoice)
{
    KTMediaPtr media = item(Source::Video, kMp4);
    Snapshot expected = Snapshot::of(*media);
    open({media});
    choose(kMkv);
    type("pCombVCodec", "MPEG-4");
    type("pCombFps", "24");
    click("mtrxBitrateCustom"); // written at once
    find<QCheckBox>("btnChkDefault")->setChecked(true);
    click("btnCancel");
    EXPECT_FALSE(sheet->isVisible());
    // Clicking custom turned same quality off in the item straight away, so Cancel cannot undo it.
    expected.sameQuality = false;
    EXPECT_EQ(Snapshot::of(*media), expected);
    // Nothing is stored as a default even though the box was checked.
    for (const char* key : {SettingsKeys::AppDefaultVideoCodecNameKey, SettingsKeys::UseIBooksAuthor})
        EXPECT_FALSE(UserDefaults::standardUserDefaults().hasStoredValue(QLatin1String(key))) << key;
}

// With same quality chosen, the bit-rate box shows the rate the file gets:
// for a source that holds very little, more than the source's own, and it
// follows the size the sheet shows.
TEST_F(FormatSheetTest, SameQualityBoxShowsTheRateTheFileGets)
{
    const QString path = sandbox.path("black.mp4");
    // A black picture at CRF 23 takes very little data, so its measured rate is low.
    testsupport::makeMedia(path, {"-f", "lavfi", "-i", "color=black:size=1280x720:rate=25:duration=2", "-c:v",
                                  "libx264", "-crf", "23", "-g", "15", "-pix_fmt", "yuv420p"});
    auto media = testsupport::probedItem(path, "black", QString());
    // The source must reach the catalogue's minimum rate, or the rest of the check would not
    // apply.
    ASSERT_GE(media->videoBitrate() / 1000.0, FormatUtils::kMinSourceVideoKbps);
    FormatUtils::sharedInstance()->fillMediaWithFmtName(media, kMp4);
    ASSERT_TRUE(media->bSampeQuality());
    const double filled = media->dVOBitrate();
    // The filled rate is more than twice the source's own.
    EXPECT_GT(filled, media->videoBitrate() / 1000.0 * 2);
    open({media});
    // The box shows the filled rate in the form shownWhole gives it.
    EXPECT_EQ(box("pCombVBitrate")->currentText(), FormatSettingValues::shownWhole(filled));

    // 640*360 has a quarter of the pixels of 1280*720 (230400 against 921600), so the shown rate
    // must fall below half.
    setText(*this, "pCombResolution", "640*360");
    const QString shown = box("pCombVBitrate")->currentText();
    EXPECT_LT(shown.toDouble(), filled / 2); // a quarter of the pixels
    click("btnDone");
    EXPECT_EQ(media->strOResolution(), "640*360");
    // Done stores the rate that the box showed, compared in the same shown form.
    EXPECT_EQ(FormatSettingValues::shownWhole(media->dVOBitrate()), shown);
}

// ---- From the main window -----------------------------------------------------------------------

TEST(FormatSheetFromMainWindow, OpensOnTheSelectionStepsAroundAndRefreshesRows)
{
    testsupport::SettingsSandbox sandbox;
    // Opens the real main window with its controller on top of the sandboxed settings.
    testsupport::MainWindowHarness harness;
    ASSERT_TRUE(harness.open());
    MainWndController* window = harness.window.get();
    QList<KTMediaPtr> items;
    for (const char* name : {"one", "two", "three"}) {
        const QString path = sandbox.path(QStringLiteral("%1.mp4").arg(name));
        // Three short clips, each probed, filled from MP4 and appended at the end of the main
        // list.
        testsupport::makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=1"});
        auto media = testsupport::probedItem(path, name, QString());
        FormatUtils::sharedInstance()->fillMediaWithFmtName(media, kMp4);
        window->insertMediaAtIndex(media, window->mediasCount());
        items << media;
    }
    QAction* settings = harness.controller->action(MenuCommand::Settings);
    ASSERT_TRUE(settings);
    // The sheet is opened on the third row, the last one.
    window->selectMediaAtIndex(2);
    ASSERT_TRUE(settings->isEnabled());
    settings->trigger();
    FormatSettingWndCtl* sheet = window->wndSetCtl();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    EXPECT_EQ(sheet->mediaSyc(), items[2]);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    // The Settings command stays disabled while the sheet is up.
    EXPECT_FALSE(settings->isEnabled()); // a sheet is up

    // Counts the rows the main list reports as changed.
    QSignalSpy changed(window->aryMedias(), &QAbstractItemModel::dataChanged);
    // The main list's next after the last is the first.
    sheet->nextDown();
    EXPECT_EQ(sheet->mediaSyc(), items[0]);
    // The main window's selection follows the sheet.
    EXPECT_EQ(window->selectedItem(), items[0]);
    sheet->prevDown();
    EXPECT_EQ(sheet->mediaSyc(), items[2]);
    EXPECT_EQ(window->selectedItem(), items[2]);
    EXPECT_GE(changed.size(), 2); // each row written by a step is redrawn

    // The codec is set on the third item, which the sheet shows again after stepping back.
    sheet->findChild<QComboBox*>("pCombVCodec")->setEditText("MPEG-4");
    changed.clear();
    sheet->findChild<QPushButton*>("btnDone")->click();
    EXPECT_FALSE(sheet->isVisible());
    // Done stores the internal codec name mapped from the shown one.
    EXPECT_EQ(items[2]->vOVCodecName(), "mpeg4");
    // Confirming redraws the written row.
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(settings->isEnabled());

    // A row's format button opens the sheet on that row.
    window->mvTableCellViewDidClickFmtBtn(nullptr, window->aryMedias()->index(1, 0));
    EXPECT_EQ(window->selectedItem(), items[1]);
    // The sheet opens on the clicked row and selects it.
    EXPECT_EQ(sheet->mediaSyc(), items[1]);
    EXPECT_TRUE(sheet->isVisible());
    sheet->cancelDown();
    // Cancel enables the Settings command again.
    EXPECT_TRUE(settings->isEnabled());
}
