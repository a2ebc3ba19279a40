#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// Numbers in texts that the program reads back or hands on (the format
// sheet's boxes, the catalogue's presets, time texts, ffmpeg's arguments):
// always read and written in the C locale, whatever the user's locale, so
// "29.97" stays 29.97 under a locale that writes "29,97".
class NumberText {
public:
    NumberText() = delete;

    // The leading number of a text after optional white space: a sign,
    // digits, a fraction and an exponent. 0 when the text does not start with
    // one, and for "nan", "inf" and values beyond the range of a double.
    static double leadingDouble(QStringView text);

    // The leading whole number after optional white space (a sign and
    // digits; "12.7" reads 12), held to the 32-bit range; 0 when there is none.
    static int leadingInt(QStringView text);

    // A text that is exactly one whole number of digits, without sign or
    // blanks, within the 32-bit range; nothing for anything else.
    static std::optional<int> exactInt(QStringView text);

    // The value with `decimals` digits after a point, rounded as printf's
    // "%.*f" rounds (an exact half goes to the even digit). NaN and the
    // infinities are written as 0.
    static QString fixed(double value, int decimals);
};
