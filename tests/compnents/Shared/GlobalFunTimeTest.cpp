/*
 * Table-driven checks of GlobalFun's time texts and their parsing. The table runs once in the
 * default locale and again under a German locale guard, so a comma decimal separator must not
 * change any result. checkTable sends each TextCase to the formatter its Op selects, then checks
 * every ParseCase with EXPECT_DOUBLE_EQ.
 */
#include "GlobalFun.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Op selects the formatter a row checks: the h:m:s text, the text without hours, or the
// remaining-time estimate.
enum class Op { Time, MTime, Estimate };

struct TextCase {
    Op op;
    double seconds;
    const char* text;
};

// Time truncates to whole seconds (59.9 gives 00:00:59) and lets hours exceed 99. Negative, NaN
// and infinite input give zero. The estimate rounds half to even, and the word follows the rounded
// count. Above an hour the seconds are dropped, not rounded: 3719 s is 1 h 1 min 59 s, shown as 1
// hour 1 minute.
const TextCase kTextCases[] = {
    {Op::Time, 0, "00:00:00"},
    {Op::Time, 59.9, "00:00:59"},
    {Op::Time, 3599, "00:59:59"},
    {Op::Time, 3600, "01:00:00"},
    {Op::Time, 100 * 3600.0, "100:00:00"},
    {Op::Time, 3723.75, "01:02:03"},
    {Op::Time, -5, "00:00:00"},
    {Op::Time, std::nan(""), "00:00:00"},
    {Op::Time, std::numeric_limits<double>::infinity(), "00:00:00"},
    {Op::Time, -std::numeric_limits<double>::infinity(), "00:00:00"},
    {Op::MTime, 0, "00:00"},
    {Op::MTime, 3599, "59:59"},
    {Op::MTime, 3600, "01:00:00"},
    {Op::MTime, -1, "00:00"},
    {Op::Estimate, 1.0, "1 second remaining"},
    {Op::Estimate, 1.5, "2 seconds remaining"},
    {Op::Estimate, 0.5, "0 second remaining"},   // halves go to the even number, as printf's %.0f
    {Op::Estimate, 2.5, "2 seconds remaining"},
    {Op::Estimate, 3.5, "4 seconds remaining"},
    {Op::Estimate, 0.6, "1 second remaining"},
    {Op::Estimate, 1.2, "1 second remaining"},   // the word follows the rounded number
    {Op::Estimate, 1.4999, "1 second remaining"},
    {Op::Estimate, 59.5, "60 seconds remaining"},
    {Op::Estimate, 59.6, "60 seconds remaining"},
    {Op::Estimate, 60, "1 minite 0 second remaining"},
    {Op::Estimate, 119.9, "1 minite 59 seconds remaining"},
    {Op::Estimate, 120, "2 minites 0 second remaining"},
    {Op::Estimate, 1000, "16 minites 40 seconds remaining"},
    {Op::Estimate, 3600, "1 hour 0 minite remaining"},
    {Op::Estimate, 3719, "1 hour 1 minite remaining"},
    {Op::Estimate, 3720, "1 hour 2 minites remaining"},
    {Op::Estimate, 100000, "27 hours 46 minites remaining"},
    {Op::Estimate, 0, "0 second remaining"},
    {Op::Estimate, -30, "0 second remaining"},
    {Op::Estimate, std::nan(""), "0 second remaining"},
};

struct ParseCase {
    const char* text;
    double seconds;
};

// Two parts read as hours and minutes: "02:03" is 2 × 3600 + 3 × 60 = 7380. "1e1" parses as 10,
// and non-finite parts like nan and inf count as 0.
const ParseCase kParseCases[] = {
    {"01:02:03", 3723},
    {"02:03", 7380},          // two parts are hours and minutes
    {"01:02:03:04", 3723},    // the fourth part is ignored
    {"00:00:05.50", 5.5},
    {"", 0},
    {"00:01:x", 60},          // a part without a number reads as 0
    {" 00:00:07.25abc", 7.25},
    {"00:00:1e1", 10},
    {"nan:inf:3", 3},
};

void checkTable()
{
    for (const TextCase& c : kTextCases) {
        QString got;
        switch (c.op) {
        case Op::Time: got = GlobalFun::getTimeStringBySecond(c.seconds); break;
        case Op::MTime: got = GlobalFun::getMTimeStringBySecond(c.seconds); break;
        case Op::Estimate: got = GlobalFun::getEstimateStrBySecond(c.seconds); break;
        }
        EXPECT_EQ(got, QString::fromLatin1(c.text)) << "seconds " << c.seconds;
    }
    for (const ParseCase& c : kParseCases)
        EXPECT_DOUBLE_EQ(GlobalFun::getSecondsByTimeString(QString::fromLatin1(c.text)), c.seconds)
            << "text " << c.text;
}

} // namespace

TEST(GlobalFunTime, TextsAndParsing)
{
    checkTable();
}

TEST(GlobalFunTime, TextsAndParsingUnderACommaLocale)
{
    // The guard sets Qt's default locale to German even when the C locale
    // de_DE.UTF-8 is not installed, so the check is never skipped.
    testsupport::LocaleGuard german("de_DE.UTF-8");
    if (!german.isAvailable())
        std::cerr << "de_DE.UTF-8 missing: checking with Qt's German locale only\n";
    checkTable();
}

TEST(GlobalFunTime, HourMinuteSecondParts)
{
    int h = -1, m = -1, s = -1;
    // 3723.9 truncates to 1 h 2 min 3 s. A negative time gives all-zero parts, and a huge one must
    // not overflow to a negative hour.
    GlobalFun::getHourMiniteSecondWithTime(&h, &m, &s, 3723.9);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 3);
    GlobalFun::getHourMiniteSecondWithTime(&h, &m, &s, -3723.0);
    EXPECT_EQ(h + m + s, 0);
    GlobalFun::getHourMiniteSecondWithTime(&h, &m, &s, 1e300);
    EXPECT_GE(h, 0);
}
