#pragma once

#include "MVMediaInfoItem.h"

#include <QColor>
#include <QImage>
#include <QMutex>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUrl>

#include <atomic>
#include <memory>

class KTMedia;
using KTMediaPtr = std::shared_ptr<KTMedia>;

// Conversion states of an item.
enum KTConvertState : int {
    KTStateWaiting = 0,
    KTStateConverting = 1,
    KTStateAddingToITunes = 2,
    KTStatePaused = 3,
    KTStateCancelled = 4, // cancelled or failed
    KTStateFinished = 5,
};

// How the crop rectangle keeps its shape.
enum KTCropType : int {
    KTCropNone = 0,
    KTCropFixed4x3 = 1,  // height 0.75 of the width
    KTCropFixed16x9 = 2, // height 0.5625 of the width
    KTCropFree = 3,
};

// Which display aspect ratio the output gets.
enum KTAspectOption : int {
    KTAspectSource = 0,       // the source's display ratio
    KTAspectOutputOrCrop = 1, // the output size, or the crop size
    KTAspect16x9 = 2,
    KTAspect4x3 = 3,
};

// The destination format type of a profile that writes audio only; every
// other type writes video.
constexpr int KTDestFmtTypeAudioOnly = 4;

// Every own field of an item except the three that a conversion thread writes
// while the main thread reads them (those are atomics, below):
// X(type, getter, setter, starting value)
#define KT_MEDIA_FIELDS(X)                                                     \
    X(QImage, imgThumbnail, setImgThumbnail, QImage())                         \
    X(QImage, imgFormat, setImgFormat, QImage())                               \
    X(QString, strFmtName, setStrFmtName, QString())                           \
    X(QString, strOutFileName, setStrOutFileName, QString())                   \
    X(QString, strOutFileExt, setStrOutFileExt, QString())                     \
    X(QString, strDescription, setStrDescription, QString())                   \
    X(int, eumDestFmtType, setEumDestFmtType, 0)                               \
    X(QString, strProfileName, setStrProfileName, QString())                   \
    X(QString, strProfileType, setStrProfileType, QString())                   \
    X(bool, bSampeQuality, setBSampeQuality, true)                             \
    X(double, dTrimStart, setDTrimStart, 0.0)                                  \
    X(double, dTrimLength, setDTrimLength, 0.0)                                \
    X(double, dSplitStart, setDSplitStart, 0.0)                                \
    X(double, dSplitLength, setDSplitLength, 0.0)                              \
    X(QRectF, rcCroped, setRcCroped, QRectF())                                 \
    X(int, eumCropType, setEumCropType, 0)                                     \
    X(double, dVOBitrate, setDVOBitrate, 0.0)                                  \
    X(double, vOFps, setVOFps, 0.0)                                            \
    X(int, iOWidth, setIOWidth, 0)                                             \
    X(int, iOHeight, setIOHeight, 0)                                           \
    X(QString, strOResolution, setStrOResolution, QString())                   \
    X(QString, vOVCodecName, setVOVCodecName, QString())                       \
    X(double, dAOBitrate, setDAOBitrate, 0.0)                                  \
    X(double, dAOSamplerate, setDAOSamplerate, 0.0)                            \
    X(QString, vOACodecName, setVOACodecName, QString())                       \
    X(int, aspectOption, setAspectOption, 0)                                   \
    X(QString, readableVOCodecName, setReadableVOCodecName, QString())         \
    X(QString, readableAOCodecName, setReadableAOCodecName, QString())         \
    X(QImage, resultWaterMarkImg, setResultWaterMarkImg, QImage())             \
    X(qint64, waterMarkType, setWaterMarkType, 0)                              \
    X(QString, waterMartText, setWaterMartText, QString())                     \
    X(QColor, wmTextColor, setWmTextColor, QColor(255, 255, 255, 255))         \
    X(QColor, wmTextBgColor, setWmTextBgColor, QColor(0, 0, 0, 255))           \
    X(qint64, wmTextFontSize, setWmTextFontSize, 60)                           \
    X(QImage, waterMarkImage, setWaterMarkImage, QImage())                     \
    X(double, wmTransValue, setWmTransValue, 0.8)                              \
    X(qint64, wmItemPosition, setWmItemPosition, 0)

// One entry of the media list: a source file, what probing learned about it,
// the user's edits and output settings, and its conversion state.
//
// Items are shared by reference (KTMediaPtr) between the list, the loader,
// the sheets and the conversion jobs. Every accessor may be called from any
// thread: the state, progress and time left are atomics, the other fields sit
// behind the item's lock.
class KTMedia : public MVMediaInfoItem {
public:
    KTMedia();
    static KTMediaPtr create() { return std::make_shared<KTMedia>(); }

    // A new item with the same source, facts, edits, output settings and
    // conversion fields; the composed watermark image, the profile name and
    // the profile type stay empty.
    KTMediaPtr copy() const;

#define KT_MEDIA_DECLARE(type, name, setter, init)                             \
    type name() const;                                                         \
    void setter(const type& value);
    KT_MEDIA_FIELDS(KT_MEDIA_DECLARE)
#undef KT_MEDIA_DECLARE

    float dProgress() const { return m_dProgress.load(); }
    void setDProgress(float value) { m_dProgress.store(value); }
    int eumCvtState() const { return m_eumCvtState.load(); }
    void setEumCvtState(int value) { m_eumCvtState.store(value); }
    double dLeftTime() const { return m_dLeftTime.load(); }
    void setDLeftTime(double value) { m_dLeftTime.store(value); }

    // The conversion job that may write the three fields above. A new job
    // claims the item; a job of an earlier batch that is still ending then
    // leaves the item alone.
    quint64 claimConvertJob();
    bool isConvertJob(quint64 job) const { return m_convertJob.load() == job; }

    // True for a text watermark with text, or a picture watermark with a picture.
    bool hasWaterMark() const;

    // Composes the watermark overlay at the source's pixel size from the
    // watermark settings and keeps it as resultWaterMarkImg (none when the
    // item has nothing to draw).
    void buildWatermarkImage();

    // The picture size once the display aspect ratio is applied to the width.
    QSizeF displaySize() const;

    // The part of the upright picture that the output keeps, in source
    // pixels: the crop rectangle in whole pixels, or the whole picture when
    // there is no crop. Its edges are rounded to the nearest pixel (at least
    // one pixel apart), so a region inside the picture stays inside it; the
    // crop filter, the aspect and the watermark all take this one rectangle.
    QRectF keptRect() const;
    // The kept part's size in display pixels: its width scaled as the
    // display aspect ratio scales the whole picture's.
    QSizeF keptDisplaySize() const;
    // The watermark overlay for the kept picture: placed on a canvas of the
    // kept part's display size, so each position is that corner (or the
    // centre) of what the output shows, then scaled to destSize (the kept
    // part's pixel size when destSize is empty). Null when there is nothing
    // to draw. Any thread; resultWaterMarkImg is not touched.
    QImage keptWatermarkImage(const QSizeF& destSize = QSizeF()) const;

    QUrl previewItemURL() const { return QUrl::fromLocalFile(filePath()); }

    KTMedia(const KTMedia&) = delete;
    KTMedia& operator=(const KTMedia&) = delete;

private:
    mutable QMutex m_lock;
#define KT_MEDIA_MEMBER(type, name, setter, init) type m_##name = init;
    KT_MEDIA_FIELDS(KT_MEDIA_MEMBER)
#undef KT_MEDIA_MEMBER
    std::atomic<float> m_dProgress{0.0f};
    std::atomic<int> m_eumCvtState{KTStateWaiting};
    std::atomic<double> m_dLeftTime{0.0};
    std::atomic<quint64> m_convertJob{0};
};
