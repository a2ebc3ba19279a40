#include "FormatUtils.h"

#include "NumberText.h"
#include "OutputLimits.h"
#include "RegularFileReader.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <plist/plist.h>

#include <cstdlib>
#include <utility>

const QString FormatUtils::kFormatsResource = QStringLiteral(":/formats/Formats.plist");

namespace {

// The property list is read through libplist's C interface. Its C++ wrapper
// classes (libplist++ 2.2) lose the items of an array that sits in a
// dictionary (the index operator then throws) and leak their wrapper tree.
QVariant toVariant(plist_t node)
{
    if (!node)
        return {};
    switch (plist_get_node_type(node)) {
    case PLIST_DICT: {
        QVariantMap map;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            if (!key)
                break;
            map.insert(QString::fromUtf8(key), toVariant(value));
            std::free(key);
        }
        std::free(it);
        return map;
    }
    case PLIST_ARRAY: {
        QVariantList list;
        const uint32_t size = plist_array_get_size(node);
        for (uint32_t i = 0; i < size; ++i)
            list.append(toVariant(plist_array_get_item(node, i)));
        return list;
    }
    case PLIST_STRING: {
        char* text = nullptr;
        plist_get_string_val(node, &text);
        const QString value = QString::fromUtf8(text);
        std::free(text);
        return value;
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        return static_cast<qint64>(value);
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return value;
    }
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return value != 0;
    }
    default:
        return {};
    }
}

QVariantMap readPropertyList(const QString& path)
{
    // A catalogue is some hundred kilobytes; the cap only keeps a wrong path
    // from costing anything.
    const QByteArray data = RegularFileReader::read(path, 64 * 1024 * 1024).value_or(QByteArray());
    if (data.isEmpty())
        return {};
    plist_t root = nullptr;
    if (data.startsWith("bplist"))
        plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &root);
    else
        plist_from_xml(data.constData(), static_cast<uint32_t>(data.size()), &root);
    if (!root)
        return {};
    const QVariantMap catalogue = toVariant(root).toMap();
    plist_free(root);
    return catalogue;
}

QList<QVariantMap> profileList(const QVariant& value)
{
    QList<QVariantMap> profiles;
    for (const QVariant& entry : value.toList())
        profiles.append(entry.toMap());
    return profiles;
}

QString parameterDefault(const QVariantMap& profile, const char* key)
{
    const QVariant value = profile.value(QLatin1String(key)).toMap().value(QStringLiteral("default"));
    return value.isNull() ? QString() : value.toString();
}

} // namespace

FormatUtils* FormatUtils::sharedInstance()
{
    // Never destroyed: job threads may read it while the process ends.
    static FormatUtils* const instance = new FormatUtils;
    return instance;
}

FormatUtils::FormatUtils(const QString& plistPath)
{
    const QVariantMap catalogue = readPropertyList(plistPath);
    m_aryDevices = profileList(catalogue.value(QStringLiteral("Devices")));
    m_aryVideoFmts = profileList(catalogue.value(QStringLiteral("Formats")));
    m_aryAudioFmts = profileList(catalogue.value(QStringLiteral("Audios")));
    const QVariantMap codecs = catalogue.value(QStringLiteral("codecMap")).toMap();
    for (auto it = codecs.cbegin(); it != codecs.cend(); ++it)
        m_dicCodecMap.insert(it.key(), it.value().toString());
}

QVariantMap FormatUtils::fmtDictionaryWitName(const QString& name) const
{
    for (const QList<QVariantMap>* group : {&m_aryVideoFmts, &m_aryDevices, &m_aryAudioFmts}) {
        for (const QVariantMap& profile : *group) {
            const QVariant title = profile.value(QStringLiteral("title"));
            if (!title.isNull() && title.toString() == name)
                return profile;
        }
    }
    return {};
}

int FormatUtils::formatType(const QVariantMap& profile)
{
    return NumberText::leadingInt(profile.value(QStringLiteral("formattype")).toString());
}

QImage FormatUtils::profileImage(const QString& imageName)
{
    if (imageName.isEmpty() || imageName.contains(QLatin1Char('/')))
        return {};
    // Every item filled from a profile holds its icon: one decoded copy per
    // name, shared by all of them. The names come from the catalogue, so the
    // cache stays small; it is decoded under the lock so that it is decoded once.
    static QMutex lock;
    static QHash<QString, QImage> icons;
    QMutexLocker locker(&lock);
    auto it = icons.constFind(imageName);
    if (it == icons.constEnd())
        it = icons.insert(imageName, QImage(QStringLiteral(":/formats/profiles/%1.png").arg(imageName)));
    return *it;
}

double FormatUtils::sameQualityVideoKbps(const KTMedia& media)
{
    const double kbps = media.videoBitrate() / 1000.0;
    return kbps >= kMinSourceVideoKbps ? kbps : 0.0;
}

void FormatUtils::fillMediaWithFmtName(const KTMediaPtr& media, const QString& name) const
{
    if (!media || name.isEmpty())
        return;
    const QVariantMap profile = fmtDictionaryWitName(name);
    const QVariant ext = profile.value(QStringLiteral("ext"));

    media->setStrOutFileExt(ext.isNull() ? QString() : ext.toString());
    media->setStrFmtName(name);
    media->setImgFormat(profileImage(profile.value(QStringLiteral("image")).toString()));
    media->setEumDestFmtType(formatType(profile));

    if (media->eumMediaType() != MVMediaTypeAudio) {
        const QString vcodec = parameterDefault(profile, "vcodec");
        media->setReadableVOCodecName(vcodec);
        media->setVOVCodecName(m_dicCodecMap.value(vcodec));
        media->setVOFps(NumberText::leadingDouble(parameterDefault(profile, "framerate")));

        const QString resolution = resolutionForSource(*media, parameterDefault(profile, "resolution"));
        const qsizetype first = resolution.indexOf(QLatin1Char('*'));
        const qsizetype last = resolution.lastIndexOf(QLatin1Char('*'));
        const int width = NumberText::leadingInt(first < 0 ? resolution : resolution.left(first));
        const int height = NumberText::leadingInt(last < 0 ? resolution : resolution.mid(last + 1));
        media->setStrOResolution(resolution);
        media->setIOWidth(width);
        media->setIOHeight(height);

        // After the size and frame rate: the same-quality rate is held to
        // what the output's picture needs.
        const double source = media->bSampeQuality()
                                  ? OutputLimits::sameQualityVideoBitrate(*media, media->vOVCodecName())
                                  : 0.0;
        media->setDVOBitrate(source > 0 ? source : NumberText::leadingDouble(parameterDefault(profile, "vbitrate")));
    }

    const QString acodec = parameterDefault(profile, "acodec");
    media->setReadableAOCodecName(acodec);
    media->setVOACodecName(m_dicCodecMap.value(acodec));
    media->setDAOBitrate(NumberText::leadingDouble(parameterDefault(profile, "abitrate")));
    media->setDAOSamplerate(NumberText::leadingDouble(parameterDefault(profile, "samplerate")));

    configureDiscriptionOfMeida(media);
}

QString FormatUtils::resolutionForSource(const KTMedia& media, const QString& resolution)
{
    const qsizetype first = resolution.indexOf(QLatin1Char('*'));
    const qsizetype last = resolution.lastIndexOf(QLatin1Char('*'));
    if (first < 0)
        return resolution;
    const int width = NumberText::leadingInt(resolution.left(first));
    const int height = NumberText::leadingInt(resolution.mid(last + 1));
    // A portrait picture is not squeezed into a landscape frame: the
    // profile's size is turned to match the upright source.
    const QSizeF upright = media.displaySize();
    if (media.eumMediaType() != MVMediaTypeAudio && upright.height() > upright.width() && width > height)
        return QStringLiteral("%1*%2").arg(height).arg(width);
    return resolution;
}

void FormatUtils::configureDiscriptionOfMeida(const KTMediaPtr& media) const
{
    if (!media)
        return;
    // An absent text (the video settings of an audio-only source) is written
    // as nothing between its commas.
    media->setStrDescription(QString::asprintf(
        "%s\n%s,%s,%0.2f,%0.2fk\n%s,%0.2f,%0.2f",
        qUtf8Printable(media->strFmtName()), qUtf8Printable(media->readableVOCodecName()),
        qUtf8Printable(media->strOResolution()), media->vOFps(), media->dVOBitrate(),
        qUtf8Printable(media->readableAOCodecName()), media->dAOBitrate(),
        media->dAOSamplerate()));
}
