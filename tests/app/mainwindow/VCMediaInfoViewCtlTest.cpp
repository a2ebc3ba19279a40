/*
 * Exercises the media info view, where a four-segment control picks which group of facts the table
 * lists and flushWithItem swaps the item whose facts fill the value column. The fixture shows the
 * view, finds its segmented control and table by object name, and runs QAbstractItemModelTester on
 * the view's model so that any mismatch between its signals and its answers stops the test. Tests
 * click the segment buttons as a user would, then read cells through the table's model, the view's
 * own getters and the vertical header's row count. Media files are generated into a temporary
 * directory with makeMedia and read back through probedItem.
 */
#include "ConvertRunner.h"
#include "LogCapture.h"
#include "MediaInfoModel.h"
#include "TestSupport.h"
#include "VCMediaInfoViewCtl.h"
#include "VCSegmentedControl.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>

using testsupport::makeMedia;
using testsupport::mediaPath;
using testsupport::probedItem;

namespace {

// Column 0 of the General tab in row order; later tests read rows by these positions, e.g. row 3
// is the size and row 7 the modification date.
const QStringList kGeneralLabels = {"File",     "Format",       "Stream count", "Size",
                                    "Duration", "Bit rate",     "Date Created", "Data Modified"};
// Video tab labels; row 5 and 6 hold the aspect ratios, row 7 the frame rate and row 8 the bit
// rate.
const QStringList kVideoLabels = {"Codec", "Pixel format", "Duration", "Width",   "Height",
                                  "SAR",   "DAR",          "Frame rate", "Bit rate"};
const QStringList kAudioLabels = {"Codec", "Sample format", "Duration", "Bit rate", "Sample rate", "Channel"};

class MediaInfoViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory must exist before any test writes generated media into it.
        ASSERT_TRUE(dir.isValid());
        view.resize(480, 320);
        view.show();
        // Waiting for exposure gives the buttons real geometry, so later mouse clicks land on
        // them.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Both children are found by object name; a renamed child yields null and the assertion
        // below stops the test.
        segments = view.findChild<VCSegmentedControl*>("_segmentCtl");
        table = view.findChild<QTableView*>("_tableView");
        ASSERT_TRUE(segments && table);
        // Cells are read through the table's model, so it must be the same model the tester
        // watches.
        ASSERT_EQ(table->model(), view.model());
    }

    // Probes a file with a fixed output name and format; no test here reads those two.
    static KTMediaPtr probe(const QString& path) { return probedItem(path, "out", "mp4"); }

    // Clicks the segment's own button, so the tab changes through the control's click handling and
    // not through a setter.
    void clickSegment(int segment) { QTest::mouseClick(segments->segmentButton(segment), Qt::LeftButton); }

    // An index outside the model is invalid and its data converts to an empty string, not a
    // failure.
    QString cell(int row, int column) const { return table->model()->index(row, column).data().toString(); }
    QStringList column(int column) const
    {
        QStringList texts;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            texts << cell(row, column);
        return texts;
    }
    // The rows the table view itself knows of, which only a model signal updates.
    int rowsShown() const { return table->verticalHeader()->count(); }

    QTemporaryDir dir;
    // Declared before the tester because members are built in declaration order and the tester
    // reads view.model() when it is built.
    VCMediaInfoViewCtl view;
    // Stops the test on any inconsistency between the model's signals and answers.
    QAbstractItemModelTester tester{view.model(), QAbstractItemModelTester::FailureReportingMode::Fatal};
    VCSegmentedControl* segments = nullptr;
    QTableView* table = nullptr;
};

} // namespace

TEST_F(MediaInfoViewTest, SegmentsChooseTheTabAndLabelsDoNotDependOnTheItem)
{
    ASSERT_EQ(segments->segmentCount(), 4);
    const QStringList titles = {"General", "Video", "Audio", "Metadata"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(segments->segmentButton(i)->text(), titles.at(i));
    EXPECT_EQ(view.infoType(), 0); // matches the segment selected at start
    EXPECT_EQ(column(0), kGeneralLabels);

    // Labels are indexed by tab number; the null item shows that labels appear even with nothing
    // loaded.
    const QList<QStringList> labels = {kGeneralLabels, kVideoLabels, kAudioLabels};
    const QList<KTMediaPtr> items = {nullptr, probe(mediaPath("androidx/sample.mp4")),
                                     probe(mediaPath("androidx/bear-id3.mp3"))};
    for (const KTMediaPtr& item : items) {
        view.flushWithItem(item);
        // The order 2, 0, 1 makes each click leave the tab selected before it, including the tab
        // left from the previous item.
        for (int tab : {2, 0, 1}) {
            clickSegment(tab);
            EXPECT_EQ(segments->selectedSegment(), tab);
            EXPECT_EQ(view.infoType(), tab);
            EXPECT_EQ(column(0), labels.at(tab)) << "tab " << tab;
            EXPECT_EQ(view.keys(), labels.at(tab));
            // The header count changes only when the model signals, so this checks the row change
            // was announced, not just answered.
            EXPECT_EQ(rowsShown(), labels.at(tab).size());
        }
    }
}

TEST_F(MediaInfoViewTest, VideoTabOfAnAudioOnlyItemShowsZeros)
{
    view.flushWithItem(probe(mediaPath("androidx/bear-id3.mp3")));
    clickSegment(1);
    // An audio-only item has no video stream: codec and pixel format are empty and the rest show
    // zero in their usual format.
    EXPECT_EQ(column(1), QStringList({"", "", "00:00:00", "0", "0", "0:0", "0:0", "0.00 fps", "0.00 Kbps"}));
}

TEST_F(MediaInfoViewTest, VideoAndAudioFactsOfAGeneratedFile)
{
    const QString path = dir.filePath("wide.mkv");
    // The lavfi arguments make a 2 second 320x180 picture at 25 fps and a 48 kHz tone, encoded as
    // mpeg4 and stereo aac in a Matroska file.
    makeMedia(path, {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25:duration=2", "-f", "lavfi", "-i",
                     "sine=sample_rate=48000:duration=2", "-c:v", "mpeg4", "-c:a", "aac", "-ac", "2"});
    view.flushWithItem(probe(path));

    struct Cell {
        int tab;
        int row;
        QString value;
    };
    // Expected values by tab and row: the stream count is 2 for one video and one audio stream,
    // and 320x180 with square pixels gives SAR 1:1 and DAR 16:9.
    const Cell cells[] = {
        {0, 0, path},          {0, 1, "matroska,webm"}, {0, 2, "2"},         {0, 4, "00:00:02"},
        {1, 0, "mpeg4"},       {1, 1, "yuv420p"},       {1, 3, "320"},       {1, 4, "180"},
        {1, 5, "1:1"},         {1, 6, "16:9"},          {1, 7, "25.00 fps"}, {2, 0, "aac"},
        {2, 1, "fltp"},        {2, 4, "48000 Hz"},      {2, 5, "2"},
    };
    for (const Cell& c : cells) {
        clickSegment(c.tab);
        EXPECT_EQ(cell(c.row, MediaInfoModel::ValueColumn), c.value) << "tab " << c.tab << " row " << c.row;
        // getValueWithIndex takes the row first and the tab second, and must agree with the table
        // cell.
        EXPECT_EQ(view.getValueWithIndex(c.row, c.tab), c.value) << "tab " << c.tab << " row " << c.row;
    }
    clickSegment(1);
    // The encoded bit rate varies, so only its shape is checked: digits, two decimals, then Kbps.
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d\\d Kbps$").match(cell(8, 1)).hasMatch()) << cell(8, 1).toStdString();
}

TEST_F(MediaInfoViewTest, FileAttributesAreReadAfreshAndAVanishedFileKeepsItsFacts)
{
    // A name full of markup and an entity shows the path cell keeps it verbatim.
    const QString path = dir.filePath("<b>tone<br> &amp;.wav");
    makeMedia(path, {"-f", "lavfi", "-i", "sine=duration=1.5", "-fflags", "+bitexact"});
    view.flushWithItem(probe(path));
    clickSegment(0);
    EXPECT_EQ(cell(0, 1), path); // markup in a file name stays text
    EXPECT_EQ(cell(1, 1), "wav");
    EXPECT_EQ(cell(4, 1), "00:00:01");

    // 1234567 bytes must read as 1.2 MB, one decimal; the size is read from the file again, not
    // kept from the probe.
    ASSERT_TRUE(QFile::resize(path, 1234567));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // The block closes the file before the cells are read, so the new time is on disk.
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)), QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(cell(3, 1), "1.2 MB");
    EXPECT_EQ(cell(7, 1), "2021-03-04 05:06");
    // Not every file system records a birth time; without one the Date Created cell is empty.
    const QDateTime born = QFileInfo(path).birthTime();
    if (born.isValid())
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d$").match(cell(6, 1)).hasMatch())
            << cell(6, 1).toStdString();
    else
        EXPECT_EQ(cell(6, 1), "");

    // Once the file is gone the file attributes fall to 0.0 MB and empty dates, while the probed
    // path, format and stream count stay.
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_EQ(cell(3, 1), "0.0 MB");
    EXPECT_EQ(cell(6, 1), "");
    EXPECT_EQ(cell(7, 1), "");
    EXPECT_EQ(cell(0, 1), path);
    EXPECT_EQ(cell(1, 1), "wav");
    EXPECT_EQ(cell(2, 1), "1");
}

TEST_F(MediaInfoViewTest, MetadataTabListsTheTagsAsTextAndFollowsTheItem)
{
    const QString tagged = dir.filePath("tagged.mkv");
    // The title holds markup and an ampersand, to check tags are shown as text.
    makeMedia(tagged, {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac", "-metadata",
                       "title=<b>Bold</b> & co", "-metadata", "artist=Ann"});
    const QString bare = dir.filePath("bare.wav");
    // -map_metadata -1 drops all tags, giving an item with an empty tag map.
    makeMedia(bare, {"-f", "lavfi", "-i", "sine=duration=1", "-fflags", "+bitexact", "-map_metadata", "-1"});
    const KTMediaPtr withTags = probe(tagged);
    const KTMediaPtr withoutTags = probe(bare);
    ASSERT_TRUE(withoutTags->metaData().isEmpty());

    clickSegment(3);
    EXPECT_EQ(view.infoType(), 3);
    // With no item the Metadata tab has no rows at all.
    EXPECT_EQ(rowsShown(), 0); // no item

    view.flushWithItem(withTags);
    const QMap<QString, QString> tags = withTags->metaData();
    // Rows follow the QMap, so keys come out sorted and values line up with their keys.
    ASSERT_EQ(rowsShown(), tags.size());
    EXPECT_EQ(column(0), QStringList(tags.keys()));
    EXPECT_EQ(column(1), QStringList(tags.values()));
    // The title's row depends on the map's key order, so it is looked up by name.
    const int titleRow = int(column(0).indexOf("title"));
    ASSERT_GE(titleRow, 0);
    EXPECT_EQ(cell(titleRow, 1), "<b>Bold</b> & co");
    // Tool tips would be read as rich text: the table offers none.
    EXPECT_FALSE(table->model()->index(titleRow, 1).data(Qt::ToolTipRole).isValid());

    // Each switch between tagged, untagged and no item must change the header's count, showing a
    // row change was signalled.
    view.flushWithItem(withoutTags);
    EXPECT_EQ(rowsShown(), 0);
    view.flushWithItem(withTags);
    EXPECT_EQ(rowsShown(), tags.size());
    view.flushWithItem(nullptr);
    EXPECT_EQ(rowsShown(), 0);
}

TEST_F(MediaInfoViewTest, SwitchingItemsShowsTheNewItemAtOnce)
{
    const KTMediaPtr first = probe(mediaPath("androidx/sample.mp4"));
    const KTMediaPtr second = probe(mediaPath("androidx/bear-id3.mp3"));
    view.flushWithItem(first);
    EXPECT_EQ(view.media(), first);
    EXPECT_EQ(cell(0, 1), first->filePath());
    view.flushWithItem(second);
    EXPECT_EQ(view.media(), second);
    EXPECT_EQ(cell(0, 1), second->filePath());
    EXPECT_EQ(cell(1, 1), "mp3");
    view.flushWithItem(nullptr);
    // With no item the General tab still has its eight rows, each value empty.
    EXPECT_EQ(column(1), QStringList(8, QString()));
}

TEST_F(MediaInfoViewTest, ResizingKeepsTheSegmentsEquallyWideAcrossTheView)
{
    // Turns on the debug category so the view's bounds log line can be captured.
    QLoggingCategory::setFilterRules("velmo.mediainfo.debug=true");
    testsupport::LogCapture log;
    for (int width : {400, 403, 641, 250, 522}) {
        view.resize(width, 300);
        // The segmented control may take its new width only after a later layout pass, so the test
        // waits for it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return view.width() == width && segments->width() == width; }))
            << "width " << width;
        int edge = 0;
        for (int i = 0; i < 4; ++i) {
            // At width 403 each segment is 100.75 wide; buttons get whole pixels within one of
            // that, laid edge to edge so the last ends at 403.
            EXPECT_DOUBLE_EQ(segments->widthForSegment(i), width / 4.0);
            const QRect r = segments->segmentButton(i)->geometry();
            EXPECT_EQ(r.left(), edge) << "width " << width << " segment " << i;
            EXPECT_LE(std::abs(r.width() - width / 4.0), 1.0) << "width " << width << " segment " << i;
            edge = r.left() + r.width();
        }
        EXPECT_EQ(edge, width);
        // The logged bounds carry the new size, e.g. {{0, 0}, {403, 300}} for width 403.
        EXPECT_TRUE(log.contains(QString("bounds Changed... {{0, 0}, {%1, 300}}").arg(width))) << "width " << width;
    }
    // Clears the rules so debug logging does not stay on for later tests.
    QLoggingCategory::setFilterRules(QString());
}
