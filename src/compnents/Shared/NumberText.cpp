/*
 * Numbers are parsed by hand over ASCII digits and formatted with std::to_chars, so no step
 * consults the locale. leadingDouble copies the matched characters into a std::string for
 * std::from_chars. The two integer readers accumulate in long long and either clamp to the 32-bit
 * range or give up before passing it.
 */
#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <string>

namespace {

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

qsizetype skipSpace(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    return i;
}

} // namespace

double NumberText::leadingDouble(QStringView text)
{
    qsizetype i = skipSpace(text);
    bool negative = false;
    // The sign is handled here and never copied, since from_chars rejects a leading '+'. For
    // example, "  -1.5e3x" copies "1.5e3" and returns -1500.
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Only ASCII digits, a point and an exponent are copied: from_chars
    // never looks at the locale, and "nan" or "inf" never reach it.
    std::string number;
    while (i < text.size() && isDigit(text[i]))
        number += char(text[i++].unicode());
    bool any = !number.empty();
    if (i < text.size() && text[i] == QLatin1Char('.')) {
        number += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            number += char(text[i++].unicode());
            any = true;
        }
    }
    if (!any)
        return 0.0;
    if (i < text.size() && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
            exponent += char(text[j++].unicode());
        const qsizetype digitsAt = j;
        while (j < text.size() && isDigit(text[j]))
            exponent += char(text[j++].unicode());
        // An exponent without digits is dropped, so "2e" and "2e+" both read 2.
        if (j > digitsAt)
            number += exponent;
    }
    double value = 0.0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    // A result out of range, such as "1e400", comes back as an error and gives 0.
    if (error != std::errc() || !std::isfinite(value))
        return 0.0;
    return negative ? -value : value;
}

int NumberText::leadingInt(QStringView text)
{
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // Accumulated past the 32-bit range only as far as is needed to hold it.
    const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
    long long value = 0;
    while (i < text.size() && isDigit(text[i])) {
        // The clamp keeps value at or below 2147483648, so value * 10 stays far from long long's
        // limit. "3000000000" reads 2147483647 and "-3000000000" reads -2147483648.
        value = std::min(value * 10 + (text[i].unicode() - '0'), limit);
        ++i;
    }
    return static_cast<int>(negative ? -value : value);
}

std::optional<int> NumberText::exactInt(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    long long value = 0;
    for (QChar c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Checking after each digit stops before the product can overflow. Leading zeros pass, so
        // "007" is 7.
        if (value > INT_MAX)
            return std::nullopt;
    }
    return static_cast<int>(value);
}

QString NumberText::fixed(double value, int decimals)
{
    if (!std::isfinite(value))
        value = 0.0;
    decimals = std::clamp(decimals, 0, 17);
    // The largest double has 309 digits before the point.
    char buffer[330];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, end - buffer);
}
