/*
 * Turns downloaded bytes into a product list, refusing the whole list at the first check it fails,
 * and tells whether a download differs from the list held.
 */
#include "MVProductList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

std::optional<MVProductArray> MVProductList::parse(const QByteArray& bytes, QString* why)
{
    // Every refusal goes through here: it fills *why only when the caller gave it, and returns no
    // list.
    auto refuse = [why](const QString& reason) -> std::optional<MVProductArray> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // Size is checked before decoding, so an oversized download is never decoded or parsed.
    if (bytes.size() > kMaxBytes)
        return refuse(QStringLiteral("list larger than %1 bytes").arg(kMaxBytes));
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    // Decoding replaces bad byte sequences instead of failing, so hasError is what rejects them.
    if (decoder.hasError())
        return refuse(QStringLiteral("list is not UTF-8 text"));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return refuse(QStringLiteral("list is not JSON: %1").arg(error.errorString()));
    if (!doc.isArray())
        return refuse(QStringLiteral("list is not an array"));
    const QJsonArray array = doc.array();
    if (array.size() > kMaxProducts)
        return refuse(QStringLiteral("list has more than %1 entries").arg(kMaxProducts));

    MVProductArray list;
    list.reserve(array.size());
    // One bad entry refuses the whole list; no partial list is returned.
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            return refuse(QStringLiteral("entry %1 is not an object").arg(i));
        const QJsonObject object = array.at(i).toObject();
        QString fields[3];
        const char* keys[3] = {"name", "screenshot", "appstorelink"};
        // A missing key reads as undefined, so it fails isString like any non-text value.
        for (int k = 0; k < 3; ++k) {
            const QJsonValue value = object.value(QLatin1String(keys[k]));
            if (!value.isString())
                return refuse(QStringLiteral("entry %1 has no text \"%2\"").arg(i).arg(QLatin1String(keys[k])));
            fields[k] = value.toString();
            if (fields[k].size() > kMaxFieldLength)
                return refuse(QStringLiteral("entry %1 has a \"%2\" too long").arg(i).arg(QLatin1String(keys[k])));
        }
        list.append({fields[0], fields[1], fields[2]});
    }
    return list;
}

bool MVProductList::isChanged(const std::optional<MVProductArray>& current, const MVProductArray& downloaded)
{
    // An absent current list counts as empty, so an empty download against no list is no change.
    const MVProductArray none;
    return (current ? *current : none) != downloaded;
}
