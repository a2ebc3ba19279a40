/*
 * Checks NumberText's text-to-number and number-to-text helpers against fixed tables, each row
 * pairing an input with the result the helper must give. checkTables runs every table and then a
 * round trip, writing values with fixed() and reading them back with leadingDouble(). It runs
 * twice: once under the default locale, and once under a locale that writes a decimal comma.
 * Passing both runs shows that parsing and formatting never follow the locale.
 */
#include "NumberText.h"
#include "TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>

namespace {

struct DoubleCase {
    const char* text;
    double value;
};

// leadingDouble skips leading whitespace, reads the longest number at the start and ignores what
// follows. Text with no digits, a "nan" or "inf" word, or a value out of double's range all read
// as 0.
const DoubleCase kDoubles[] = {
    {"29.97", 29.97},
    {"  29.97 fps", 29.97},
    {"\t-3", -3},
    {"+5", 5},
    {"128k", 128},
    {".5", 0.5},
    {"5.", 5},
    {"1e3", 1000},
    {"2.5E-1x", 0.25},
    {"7e", 7}, // an exponent without digits is not part of the number
    {"7e+", 7},
    {"29,97", 29}, // a comma never stands for the point
    {"1 280", 1},
    {"0x10", 0},
    {"abc", 0},
    {"", 0},
    {"-", 0},
    {".", 0},
    {"nan", 0},
    {"NaN", 0},
    {"inf", 0},
    {"-infinity", 0},
    {"1e999", 0}, // beyond the range of a double
    {"-1e999", 0},
};

struct IntCase {
    const char* text;
    int value;
};

// leadingInt stops at the first character that is not a digit, so "12.7" gives 12 and "1e3" gives
// 1. Values beyond int are clamped to INT_MAX or INT_MIN, never wrapped.
const IntCase kInts[] = {
    {"1280", 1280},
    {" 720 ", 720},
    {" 1280 * 720", 1280},
    {"12.7", 12},
    {"-3", -3},
    {"+8", 8},
    {"1e3", 1},
    {"abc", 0},
    {"", 0},
    {"nan", 0},
    {"2147483647", INT_MAX},
    {"2147483648", INT_MAX},
    {"99999999999999999999", INT_MAX},
    {"-2147483648", INT_MIN},
    {"-99999999999", INT_MIN},
};

struct ExactCase {
    const char* text;
    std::optional<int> value;
};

// exactInt accepts only a string made wholly of decimal digits whose value fits in int. A sign,
// surrounding whitespace, a trailing letter, an empty string or overflow each give nullopt.
const ExactCase kExact[] = {
    {"1280", 1280}, {"0", 0},          {"2147483647", INT_MAX}, {"2147483648", std::nullopt},
    {"", std::nullopt}, {" 720", std::nullopt}, {"720 ", std::nullopt}, {"12a", std::nullopt},
    {"-3", std::nullopt}, {"+3", std::nullopt},
};

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

// fixed always writes a point and exactly the given number of decimals. A NaN or infinite value is
// written as zero with those decimals.
const FixedCase kFixed[] = {
    {29.97, 2, "29.97"},
    {29.97, 0, "30"},
    {1500, 2, "1500.00"},
    {44100, 2, "44100.00"},
    {0.5, 0, "0"}, // an exact half goes to the even digit, as printf's %.0f
    {2.5, 0, "2"},
    {3.5, 0, "4"},
    {-1.25, 1, "-1.2"},
    {1e20, 0, "100000000000000000000"},
    {std::nan(""), 2, "0.00"},
    {std::numeric_limits<double>::infinity(), 0, "0"},
};

void checkTables()
{
    for (const DoubleCase& c : kDoubles)
        EXPECT_DOUBLE_EQ(NumberText::leadingDouble(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    for (const IntCase& c : kInts)
        EXPECT_EQ(NumberText::leadingInt(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    for (const ExactCase& c : kExact)
        EXPECT_EQ(NumberText::exactInt(QString::fromUtf8(c.text)), c.value) << '"' << c.text << '"';
    for (const FixedCase& c : kFixed)
        EXPECT_EQ(NumberText::fixed(c.value, c.decimals), QString::fromLatin1(c.text)) << c.value;
    // What is written reads back as the same number.
    for (double value : {29.97, 23.976, 59.94, 0.1, 44100.0, 1234.5678})
        EXPECT_DOUBLE_EQ(NumberText::leadingDouble(NumberText::fixed(value, 4)), value);
}

} // namespace

TEST(NumberText, Tables)
{
    checkTables();
}

TEST(NumberText, TablesUnderACommaLocale)
{
    // The guard sets a comma locale, and the test fails rather than skips when that locale is
    // missing. Without the locale, this run would only repeat the plain one.
    testsupport::LocaleGuard german("de_DE.UTF-8");
    ASSERT_TRUE(german.isAvailable()) << "de_DE.UTF-8 is not installed";
    // The locale really writes a comma, in C and in Qt.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2f", 29.97);
    ASSERT_STREQ(buffer, "29,97");
    ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
    checkTables();
}
