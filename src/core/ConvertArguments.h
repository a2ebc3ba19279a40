#pragma once

#include "KTMedia.h"

#include <QString>
#include <QStringList>

#include <optional>

// The ffmpeg argument list of a conversion, as a pure function of the item
// and the paths the job has chosen. Nothing here touches the file system, so
// a list can be shown (a dry run) without leaving anything behind.
class ConvertArguments {
public:
    struct Paths {
        QString ffmpeg;    // element 0 of the list
        QString output;    // absolute
        QString watermark; // the watermark picture; empty when the item has none
        // The time of the picture on show at the kept range's start, when
        // the job read it from the source (MVMediaInfo::pictureTimeAt).
        std::optional<double> startPicture;
    };

    // The whole list, or nothing with the reason in *error.
    static std::optional<QStringList> build(const KTMedia& media, const Paths& paths, QString* error = nullptr);

    // The crop filter for the item's crop rectangle (source pixels), or an
    // empty text when there is no crop.
    static QString cropFilter(const KTMedia& media);

    // True when the kept range is the whole source (or the item was never
    // given ranges): ffmpeg then reads the file from its start without
    // seeking, which some files cannot do. Any other kept range, however
    // short, is cut as it is.
    static bool keepsWholeSource(const KTMedia& media);

    // How ffmpeg cuts a kept range out of the source. A seek on the input
    // is quick but lands where the demuxer can (a key picture, a packet
    // near the time, or past it in some files); the exact cut is made on
    // the decoded pictures and sound, whose times ffmpeg counts from the
    // source's start time like the kept range. So the input seek stops short
    // of the range, and the output's own start and length cut it out, from
    // the picture on show at the range's start when its time is known.
    struct KeptCut {
        double inputSeek = 0;   // -ss before -i: seconds from the source's start time; 0 for none
        double outputStart = 0; // -ss after -i: seconds from where the input seek went
        double length = 0;      // -t after -i: the kept length
    };
    // Nothing when the whole source is kept or the kept range is empty.
    static std::optional<KeptCut> keptCut(const KTMedia& media, std::optional<double> startPicture = std::nullopt);

    // The display ratio of the kept part ("num:den"): its width and height
    // in display pixels, the source's sample aspect ratio applied.
    static QString keptDisplayRatio(const KTMedia& media);

    // True when the output gets no video: an audio-only profile, or a source
    // without real video (its cover art is not converted to a video track).
    static bool writesNoVideo(const KTMedia& media);

    // A path escaped for an option value inside a filter, then for the graph.
    static QString escapeFilterPath(const QString& path);
};
