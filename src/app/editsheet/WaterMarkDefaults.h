#pragma once

#include <QColor>
#include <QtGlobal>

// The watermark settings the user defaults keep between openings of the edit
// sheet: the text colour, the background colour and the text size. What is
// stored and cannot be read gives way to the registered default.
class WaterMarkDefaults {
public:
    static QColor textColor();
    static QColor backgroundColor();
    static qint64 textSize();
    // Stores the three; a size that is not positive is left as stored.
    static void store(const QColor& text, const QColor& background, qint64 size);
};
