#include "WaterMarkDefaults.h"

#include "GlobalRes.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcWaterMarkDefaults, "velmo.editsheet.cropwatermark.defaults", QtWarningMsg)

namespace {

// A stored colour as the settings keep it, or the registered default when what
// is stored cannot be read as one.
QColor storedColor(const char* key)
{
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(QLatin1String(key));
    if (stored.metaType() == QMetaType::fromType<QColor>()) {
        const QColor color = stored.value<QColor>();
        if (color.isValid())
            return color;
    }
    qCInfo(lcWaterMarkDefaults) << "unreadable colour under" << key << ", using the default";
    return GlobalRes::registeredDefaults().value(QLatin1String(key)).value<QColor>();
}

} // namespace

QColor WaterMarkDefaults::textColor()
{
    return storedColor(SettingsKeys::WaterMarkTextColorKey);
}

QColor WaterMarkDefaults::backgroundColor()
{
    return storedColor(SettingsKeys::WaterMarkTextBGColorKey);
}

// The stored text size, or the registered default when what is stored is not
// a positive whole number.
qint64 WaterMarkDefaults::textSize()
{
    const QLatin1String key(SettingsKeys::WaterMarkTextSizeKey);
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(key);
    bool ok = false;
    const qint64 size = stored.toString().trimmed().toLongLong(&ok);
    if (ok && size > 0)
        return size;
    return GlobalRes::registeredDefaults().value(key).toLongLong();
}

void WaterMarkDefaults::store(const QColor& text, const QColor& background, qint64 size)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QLatin1String(SettingsKeys::WaterMarkTextColorKey), text);
    defaults.setObject(QLatin1String(SettingsKeys::WaterMarkTextBGColorKey), background);
    if (size > 0)
        defaults.setObject(QLatin1String(SettingsKeys::WaterMarkTextSizeKey), size);
    defaults.synchronize();
}
