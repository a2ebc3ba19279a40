#include "GlobalFun.h"

namespace {

// Characters that could break, forge or visually reorder a line of output.
bool needsEscape(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xfffd || c == 0x2028 || c == 0x2029 || c == 0x061c
        || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069)
        || (c >= 0xd800 && c <= 0xdfff);
}

void appendEscaped(QString& out, char32_t c)
{
    if (c < 0x80)
        out += QString::asprintf("\\x%02x", static_cast<unsigned>(c));
    else
        out += QString::asprintf("\\u%04x", static_cast<unsigned>(c));
}

// The length of the valid UTF-8 sequence at i (1 to 4), or 0 when the byte
// there does not start one: overlong forms, surrogates and values past
// U+10FFFF are not valid.
int utf8SequenceAt(const QByteArray& s, qsizetype i)
{
    const auto b = [&](qsizetype k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    if (c < 0x80)
        return 1;
    int n;
    unsigned char lo = 0x80, hi = 0xbf; // the allowed range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        n = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        n = 3;
        if (c == 0xe0)
            lo = 0xa0;
        else if (c == 0xed)
            hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
        n = 4;
        if (c == 0xf0)
            lo = 0x90;
        else if (c == 0xf4)
            hi = 0x8f;
    } else {
        return 0;
    }
    if (i + n > s.size() || b(i + 1) < lo || b(i + 1) > hi)
        return 0;
    for (int k = 2; k < n; ++k) {
        if (b(i + k) < 0x80 || b(i + k) > 0xbf)
            return 0;
    }
    return n;
}

} // namespace

QString GlobalFun::printablePath(const QString& path)
{
    QString out;
    out.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const QChar c = path.at(i);
        if (c.isHighSurrogate() && i + 1 < path.size() && path.at(i + 1).isLowSurrogate()) {
            out += c;
            out += path.at(++i);
        } else if (needsEscape(c.unicode())) {
            appendEscaped(out, c.unicode());
        } else {
            out += c;
        }
    }
    return out;
}

QString GlobalFun::printableNativePath(const QByteArray& nativePath)
{
    QString out;
    qsizetype i = 0;
    while (i < nativePath.size()) {
        // A run of valid UTF-8, then the bytes that are not.
        qsizetype end = i;
        while (end < nativePath.size()) {
            const int n = utf8SequenceAt(nativePath, end);
            if (n == 0)
                break;
            end += n;
        }
        out += printablePath(QString::fromUtf8(nativePath.mid(i, end - i)));
        for (i = end; i < nativePath.size() && utf8SequenceAt(nativePath, i) == 0; ++i)
            out += QString::asprintf("\\x%02x", static_cast<unsigned char>(nativePath[i]));
    }
    return out;
}
