/*
 * Exercises MediaListModel: the reorderedRows rule behind internal drags, insertion and removal
 * that tolerate odd indexes, renaming through setData, the private mime format for dragged rows,
 * and file drops announced through filesDropped without adding rows. Fixture tests start from six
 * items named a to f under QAbstractItemModelTester, so an order of rows can be written as a
 * string of names.
 */
#include "ListViewTestSupport.h"
#include "MediaListModel.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <QSignalSpy>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using listviewtest::itemsNamed;

// Names are indexed by row, so an order of old rows maps to a string such as aefbcd.
const QStringList kSix = {"a", "b", "c", "d", "e", "f"};

class MediaListModelTest : public ::testing::Test {
protected:
    void SetUp() override { model.insertMediasAtIndex(itemsNamed(kSix), 0); }

    QModelIndexList indexes(const QList<int>& rows) const
    {
        QModelIndexList list;
        for (int row : rows)
            list << model.index(row);
        return list;
    }

    MediaListModel model;
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

} // namespace

// reorderedRows takes a row count, the dragged rows and the drop row, and gives either a full new
// order of old rows or nothing when refused.
TEST(MediaListReorder, MovesAndRefusals)
{
    struct Case {
        QList<int> dragged;
        int dropRow;
        QString result; // empty: refused
    };
    // Tracing the first case: e and f go in before the row at 1, giving a, e, f, b, c, d. Drops
    // just above, inside or right after the dragged block are refused even where the order would
    // change.
    const Case cases[] = {
        {{4, 5}, 1, "aefbcd"},
        {{1, 2}, 5, "adebcf"},
        {{1, 4}, 3, "acbedf"},
        {{4, 1}, 3, "acbedf"}, // the dragged items keep their list order
        {{3}, 0, "dabcef"},
        {{0}, 6, "bcdefa"}, // below the last row
        {{0, 2, 4}, 6, "bdface"},
        {{1, 2}, 1, ""},    // just above a dragged row
        {{1, 2}, 2, ""},    // just above a dragged row
        {{1, 2}, 3, ""},    // directly below the last dragged row
        {{5}, 6, ""},       // directly below the last dragged row, at the end
        {{1, 4}, 5, ""},    // the row right after the last index, though the order would change
        {{}, 2, ""},        // nothing dragged
        {{1, 6}, 3, ""},    // a row outside the list
        {{1}, 7, ""},       // a drop row outside the list
        {{1}, -1, ""},
    };
    for (const Case& c : cases) {
        const auto order = MediaListModel::reorderedRows(6, c.dragged, c.dropRow);
        QString result;
        if (order) {
            // An accepted order is a permutation of all six rows.
            ASSERT_EQ(order->size(), 6);
            for (int row : *order)
                result += kSix.at(row);
        }
        // Joins the dragged rows with commas for the failure message.
        EXPECT_EQ(result, c.result) << "dragged " << QStringList([&] {
            QStringList s;
            for (int r : c.dragged)
                s << QString::number(r);
            return s;
        }()).join(',').toStdString() << " to " << c.dropRow;
    }
}

TEST_F(MediaListModelTest, ListOperations)
{
    EXPECT_EQ(model.outputNames(), kSix);
    const QList<KTMediaPtr> before = model.medias();
    EXPECT_EQ(model.mediaAt(2), before.at(2));
    // Rows outside the list give null rather than failing.
    EXPECT_EQ(model.mediaAt(6), nullptr);
    EXPECT_EQ(model.mediaAt(-1), nullptr);
    EXPECT_EQ(model.indexOfMedia(before.at(4)), 4);
    EXPECT_EQ(model.indexOfMedia(KTMedia::create()), -1);
    EXPECT_EQ(model.indexOfMedia(nullptr), -1);

    // The index is clamped to the list.
    model.insertMediasAtIndex(itemsNamed({"x", "y"}), 99);
    // -3 clamps to the front; then m goes in at 3, after p, a and b.
    model.insertMediasAtIndex(itemsNamed({"p"}), -3);
    model.insertMediasAtIndex(itemsNamed({"m"}), 3);
    EXPECT_EQ(model.outputNames(), QStringList({"p", "a", "b", "m", "c", "d", "e", "f", "x", "y"}));

    // Any order, repeats and rows outside the list.
    model.removeMediasAtRows({9, 0, 3, 4, 3, 42, -1, 8});
    // From p a b m c d e f x y, rows 9, 0, 3, 4 and 8 go, that is y, p, m, c and x; the repeat, 42
    // and -1 are ignored.
    EXPECT_EQ(model.outputNames(), QStringList({"a", "b", "d", "e", "f"}));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    before.at(3)->setStrFmtName("MP4");
    // Item d now sits at row 2, so its refresh signals one change for row 2.
    model.refreshMedia(before.at(3));
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QModelIndex>().row(), 2);
    EXPECT_EQ(model.index(2).data(MediaListModel::FmtTitleRole).toString(), "MP4");
    // Refreshing an item not in the list signals nothing.
    model.refreshMedia(KTMedia::create());
    EXPECT_EQ(changed.size(), 1);

    // MediaRole carries the shared item itself, the same pointer the list holds.
    EXPECT_EQ(model.index(1).data(MediaListModel::MediaRole).value<KTMediaPtr>(), before.at(1));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.medias().isEmpty());
}

TEST_F(MediaListModelTest, RenameRefusesNamesThatAreNotFileNames)
{
    const QModelIndex first = model.index(0);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // "<b>x</b>" holds a slash too; white space alone names nothing.
    for (const QString& bad : {QString(), QString(" "), QString(" \t\n "), QString::fromUtf8("\u3000"),
                               QString("a/b"), QString("/"), QString("<b>x</b>"), QString::fromUtf8("a\0b", 3)}) {
        // Empty or white-space names, including an ideographic space, and names with a slash or a
        // NUL are refused and leave a unchanged.
        EXPECT_FALSE(model.setData(first, bad)) << bad.toStdString();
        EXPECT_EQ(model.mediaAt(0)->strOutFileName(), "a");
    }
    // Refused names signal no change.
    EXPECT_EQ(changed.size(), 0);

    // Markup without a slash, a percent sign and leading spaces are accepted as they are.
    for (const QString& good : {QString("<b>x"), QString("100%"), QString(" spaced .name")}) {
        EXPECT_TRUE(model.setData(first, good, Qt::EditRole));
        EXPECT_EQ(model.mediaAt(0)->strOutFileName(), good);
        EXPECT_EQ(first.data(Qt::DisplayRole).toString(), good);
    }
    EXPECT_EQ(changed.size(), 3);
    // Renaming goes through the edit role; setData under another role is refused.
    EXPECT_FALSE(model.setData(model.index(0), "name", MediaListModel::FmtTitleRole));
}

TEST_F(MediaListModelTest, DraggedRowsTravelWithTheirList)
{
    // Rows 4, 1 and 4 come out as 1 and 4: sorted and without repeats.
    std::unique_ptr<QMimeData> data(model.mimeData(indexes({4, 1, 4})));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->formats(), QStringList({"KTMainTableInnerMediaDragType"}));
    EXPECT_EQ(model.draggedRows(data.get()), QList<int>({1, 4}));

    // Another list (the queue's own, say) cannot take them as a reorder.
    MediaListModel other;
    other.insertMediasAtIndex(itemsNamed(kSix), 0);
    // Another model does not recognise the data, so a drag from one list cannot reorder another.
    EXPECT_TRUE(other.draggedRows(data.get()).isEmpty());
    EXPECT_FALSE(other.canDropMimeData(data.get(), Qt::CopyAction, 0, 0, {}));

    QSignalSpy moved(&model, &MediaListModel::mediasMoved);
    // Dropping onto a row or with MoveAction is refused; only a copy between rows reorders.
    EXPECT_FALSE(model.canDropMimeData(data.get(), Qt::CopyAction, -1, -1, model.index(3))); // onto a row
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::CopyAction, -1, -1, model.index(3)));
    EXPECT_FALSE(model.dropMimeData(data.get(), Qt::MoveAction, 3, 0, {}));
    // b and e dropped at row 3 give a, c, b, e, d, f, and mediasMoved reports their new rows 2 and
    // 3.
    EXPECT_TRUE(model.dropMimeData(data.get(), Qt::CopyAction, 3, 0, {}));
    EXPECT_EQ(model.outputNames(), QStringList({"a", "c", "b", "e", "d", "f"}));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(0).value<QList<int>>(), QList<int>({2, 3}));
}

TEST_F(MediaListModelTest, FileDropsAnnounceLocalPathsOnly)
{
    QSignalSpy dropped(&model, &MediaListModel::filesDropped);
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile("/videos/clip one.mp4"), QUrl("https://example.com/remote.mp4"),
                   QUrl::fromLocalFile("/videos/folder")});
    EXPECT_TRUE(model.dropMimeData(&files, Qt::CopyAction, 2, 0, {}));
    // Row -1 means below the last row, reported as row 6.
    EXPECT_TRUE(model.dropMimeData(&files, Qt::CopyAction, -1, -1, {})); // below the last row
    ASSERT_EQ(dropped.size(), 2);
    // Only local paths are announced, a folder included; the remote URL is dropped.
    EXPECT_EQ(dropped.at(0).at(0).toStringList(), QStringList({"/videos/clip one.mp4", "/videos/folder"}));
    EXPECT_EQ(dropped.at(0).at(1).toInt(), 2);
    EXPECT_EQ(dropped.at(1).at(1).toInt(), 6);
    EXPECT_EQ(model.rowCount(), 6); // adding is the window's work

    QMimeData remote;
    remote.setUrls({QUrl("https://example.com/remote.mp4"), QUrl("ftp://host/x.avi")});
    // Data with only remote URLs, or only text, is refused.
    EXPECT_FALSE(model.canDropMimeData(&remote, Qt::CopyAction, 1, 0, {}));
    EXPECT_FALSE(model.dropMimeData(&remote, Qt::CopyAction, 1, 0, {}));
    QMimeData text;
    text.setText("/videos/clip.mp4");
    EXPECT_FALSE(model.dropMimeData(&text, Qt::CopyAction, 1, 0, {}));
    // Dropping files onto a row is refused and announces nothing, so the count stays at 2.
    EXPECT_FALSE(model.dropMimeData(&files, Qt::CopyAction, -1, -1, model.index(1))); // onto a row
    EXPECT_EQ(dropped.size(), 2);
}
