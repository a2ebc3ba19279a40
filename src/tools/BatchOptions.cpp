/*
 * Splits text at commas, needs exactly count parts, and each part must read as a finite number of
 * at least zero: "1.5, 2" with count 2 gives {1.5, 2}, "1,-2" fails. A failure can leave a partial
 * list in out.
 */
#include "BatchOptions.h"

#include <cmath>

bool BatchOptions::parseNumbers(const QString& text, int count, QList<double>* out)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    out->clear();
    for (const QString& part : parts) {
        bool ok = false;
        const double value = part.trimmed().toDouble(&ok); // QString::toDouble is locale-free
        if (!ok || !std::isfinite(value) || value < 0)
            return false;
        *out << value;
    }
    return true;
}
