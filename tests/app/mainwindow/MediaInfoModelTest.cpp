/*
 * Tests how MediaInfoModel turns probed media facts and file attributes into the value text of its
 * info tabs, and how many rows each tab has. A table of cases is run through
 * MediaInfoModel::valueText. Each case starts from default-built Facts and MediaFileAttributes and
 * sets only the fields it needs. The same table must also pass under a German locale, where the
 * expected texts still use points as decimal separators. Further tests check the rows of a model
 * that has no item, and that dates are shown in local time.
 */
#include "MediaInfoModel.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <iostream>

using Facts = MVMediaInfoItem::Facts;

namespace {

// One expectation: the text valueText must return for tab number type and row row after craft has
// filled in the inputs; what names the case in failure messages.
struct ValueCase {
    const char* what;
    int type;
    qint64 row;
    std::function<void(Facts&, MediaFileAttributes&)> craft;
    QString expected;
};

// A path with markup characters, an ampersand and spaces; row 0 of tab 0 must return it exactly as
// given, with no escaping.
const QString kPath = QStringLiteral("/media/<i>Holiday</i> & more.mp4");

const std::vector<ValueCase>& valueCases()
{
    // Worked numbers: 1234567 bytes is 1.234567 decimal megabytes, so "1.2 MB". 3725.9 seconds is
    // 1h 2m 5.9s, truncated to "01:02:05", and 59.99 likewise gives "00:00:59". 1234567 bit/s is
    // 1234.567 Kbps, rounded to "1235" overall but "1234.57" for video. Rows past a tab's end, tab
    // 3 and out-of-range tabs or rows all give empty text even with facts set.
    static const std::vector<ValueCase> cases = {
        {"path, whole", 0, 0, [](Facts&, MediaFileAttributes&) {}, kPath},
        {"format name as held", 0, 1, [](Facts& f, MediaFileAttributes&) { f.formatName = "mov,mp4,m4a,3gp,3g2,mj2"; },
         "mov,mp4,m4a,3gp,3g2,mj2"},
        {"stream count", 0, 2, [](Facts& f, MediaFileAttributes&) { f.streamCount = 3; }, "3"},
        {"size in decimal megabytes", 0, 3, [](Facts&, MediaFileAttributes& a) { a.size = 1234567; }, "1.2 MB"},
        {"size rounds to one decimal", 0, 3, [](Facts&, MediaFileAttributes& a) { a.size = 2960000; }, "3.0 MB"},
        {"no size", 0, 3, [](Facts&, MediaFileAttributes&) {}, "0.0 MB"},
        {"duration", 0, 4, [](Facts& f, MediaFileAttributes&) { f.duration = 3725.9; }, "01:02:05"},
        {"overall bit rate without decimals", 0, 5, [](Facts& f, MediaFileAttributes&) { f.bitrate = 1234567; },
         "1235 Kbps"},
        {"created, local time", 0, 6,
         [](Facts&, MediaFileAttributes& a) { a.created = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 59)); },
         "2021-03-04 05:06"},
        {"no creation date", 0, 6, [](Facts&, MediaFileAttributes&) {}, ""},
        {"modified", 0, 7,
         [](Facts&, MediaFileAttributes& a) { a.modified = QDateTime(QDate(1999, 12, 31), QTime(23, 59)); },
         "1999-12-31 23:59"},
        {"no modification date", 0, 7, [](Facts&, MediaFileAttributes&) {}, ""},
        {"after the general rows", 0, 8, [](Facts& f, MediaFileAttributes&) { f.streamCount = 3; }, ""},

        {"video codec", 1, 0, [](Facts& f, MediaFileAttributes&) { f.videoCodecName = "h264"; }, "h264"},
        {"no video codec: blank", 1, 0, [](Facts&, MediaFileAttributes&) {}, ""},
        {"pixel format", 1, 1, [](Facts& f, MediaFileAttributes&) { f.pixfmtName = "yuv420p"; }, "yuv420p"},
        {"video duration", 1, 2, [](Facts& f, MediaFileAttributes&) { f.videoDuration = 59.99; }, "00:00:59"},
        {"width", 1, 3, [](Facts& f, MediaFileAttributes&) { f.pixWidth = 1920; }, "1920"},
        {"height", 1, 4, [](Facts& f, MediaFileAttributes&) { f.pixHeight = 1080; }, "1080"},
        {"square samples", 1, 5, [](Facts& f, MediaFileAttributes&) { f.sample_aspect_ratio = {1, 1}; }, "1:1"},
        {"no sample ratio", 1, 5, [](Facts&, MediaFileAttributes&) {}, "0:0"},
        {"wide display", 1, 6, [](Facts& f, MediaFileAttributes&) { f.display_aspect_ratio = {16, 9}; }, "16:9"},
        {"no display ratio", 1, 6, [](Facts&, MediaFileAttributes&) {}, "0:0"},
        {"frame rate", 1, 7, [](Facts& f, MediaFileAttributes&) { f.videoFps = 30000.0 / 1001.0; }, "29.97 fps"},
        {"no frame rate", 1, 7, [](Facts&, MediaFileAttributes&) {}, "0.00 fps"},
        {"video bit rate with two decimals", 1, 8, [](Facts& f, MediaFileAttributes&) { f.videoBitrate = 1234567; },
         "1234.57 Kbps"},
        {"no video bit rate", 1, 8, [](Facts&, MediaFileAttributes&) {}, "0.00 Kbps"},
        {"after the video rows", 1, 9, [](Facts& f, MediaFileAttributes&) { f.pixWidth = 1920; }, ""},

        {"audio codec", 2, 0, [](Facts& f, MediaFileAttributes&) { f.audioCodecName = "aac"; }, "aac"},
        {"sample format", 2, 1, [](Facts& f, MediaFileAttributes&) { f.audioSampleFmt = "fltp"; }, "fltp"},
        {"audio duration", 2, 2, [](Facts& f, MediaFileAttributes&) { f.audioDuration = 7200; }, "02:00:00"},
        {"audio bit rate with two decimals", 2, 3, [](Facts& f, MediaFileAttributes&) { f.audioBitrate = 127999; },
         "128.00 Kbps"},
        {"sample rate", 2, 4, [](Facts& f, MediaFileAttributes&) { f.audioSamplerate = 44100; }, "44100 Hz"},
        {"channels", 2, 5, [](Facts& f, MediaFileAttributes&) { f.audioChannels = 6; }, "6"},
        {"after the audio rows", 2, 6, [](Facts& f, MediaFileAttributes&) { f.audioChannels = 6; }, ""},

        {"metadata tab has no computed values", 3, 0,
         [](Facts& f, MediaFileAttributes&) { f.metaData.insert("title", "x"); }, ""},
        {"unknown tab", 4, 0, [](Facts& f, MediaFileAttributes&) { f.formatName = "mp3"; }, ""},
        {"negative tab", -1, 0, [](Facts& f, MediaFileAttributes&) { f.formatName = "mp3"; }, ""},
        {"negative row", 0, -1, [](Facts& f, MediaFileAttributes&) { f.formatName = "mp3"; }, ""},
    };
    return cases;
}

void checkValues()
{
    // Fresh facts and attributes for every case, so a field set by one case cannot leak into the
    // next.
    for (const ValueCase& c : valueCases()) {
        Facts facts;
        MediaFileAttributes attributes;
        c.craft(facts, attributes);
        EXPECT_EQ(MediaInfoModel::valueText(kPath, facts, attributes, c.row, c.type), c.expected)
            << c.what << " (tab " << c.type << ", row " << c.row << ")";
    }
}

} // namespace

TEST(MediaInfoModelValues, Formats)
{
    checkValues();
}

TEST(MediaInfoModelValues, FormatsUnderACommaLocale)
{
    testsupport::LocaleGuard german("de_DE.UTF-8");
    // A missing system locale does not skip the test: the checks still run, and stderr records
    // which locale they relied on.
    if (!german.isAvailable())
        std::cerr << "de_DE.UTF-8 missing: checking with Qt's German locale only\n";
    checkValues();
}

TEST(MediaInfoModelValues, NoItemGivesEmptyValuesAndNoMetadataRows)
{
    MediaInfoModel model;
    // With no item, tabs 0 to 2 list one row per label, each with the label in the key column and
    // an empty value.
    for (int type = 0; type < 3; ++type) {
        model.setInfoType(type);
        EXPECT_EQ(model.rowCount(), MediaInfoModel::labelsForType(type).size());
        for (int row = 0; row < model.rowCount(); ++row) {
            EXPECT_EQ(model.index(row, MediaInfoModel::KeyColumn).data().toString(),
                      MediaInfoModel::labelsForType(type).at(row));
            EXPECT_EQ(model.index(row, MediaInfoModel::ValueColumn).data().toString(), "")
                << "tab " << type << " row " << row;
        }
    }
    // The metadata tab and an unknown tab have no rows when there is no item.
    model.setInfoType(3);
    EXPECT_EQ(model.rowCount(), 0);
    model.setInfoType(9);
    EXPECT_EQ(model.rowCount(), 0);
}

TEST(MediaInfoModelValues, DatesShowLocalTime)
{
    // A zone with a half-hour offset, so that a date shown in UTC (or in a
    // whole-hour zone by mistake) cannot pass.
    const QByteArray oldTz = qgetenv("TZ");
    const bool hadTz = qEnvironmentVariableIsSet("TZ");
    // Under POSIX TZ rules "IST-5:30" puts local time five and a half hours ahead of UTC; tzset
    // makes the C library reread TZ.
    qputenv("TZ", "IST-5:30");
    tzset();
    MediaFileAttributes attributes;
    // 23:30 UTC plus 5:30 crosses midnight and the year, giving 2021-01-01 05:00; 00:10 UTC on the
    // next date gives 05:40.
    attributes.created = QDateTime(QDate(2020, 12, 31), QTime(23, 30), Qt::UTC);
    attributes.modified = QDateTime(QDate(2021, 6, 1), QTime(0, 10), Qt::UTC);
    const QString created = MediaInfoModel::valueText(kPath, Facts(), attributes, 6, 0);
    const QString modified = MediaInfoModel::valueText(kPath, Facts(), attributes, 7, 0);
    // Both values are taken and TZ restored before any expectation runs, so later tests see the
    // original zone whatever the outcome.
    if (hadTz)
        qputenv("TZ", oldTz);
    else
        qunsetenv("TZ");
    // Reread TZ after restoring it, or the C library would keep the test zone.
    tzset();
    EXPECT_EQ(created, "2021-01-01 05:00");
    EXPECT_EQ(modified, "2021-06-01 05:40");
}
