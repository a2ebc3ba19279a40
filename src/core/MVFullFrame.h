#pragma once

#include "MVFrameOrientation.h"

#include <QImage>
#include <QSize>

#include <memory>

struct AVFrame;

// A decoded picture kept as the decoder gave it (a reference, no copy), for
// when the whole picture is wanted after a smaller copy was shown: a
// snapshot, or a still drawn larger than before. Read-only, so any thread may
// convert it. Whichever thread lets the last copy go, the picture is freed
// on MVFrameReleaser's thread.
class MVFullFrame {
public:
    // Null when the picture cannot be referenced.
    static std::shared_ptr<const MVFullFrame> wrap(const AVFrame* frame, const MVFrameOrientation& orientation);
    ~MVFullFrame();
    MVFullFrame(const MVFullFrame&) = delete;
    MVFullFrame& operator=(const MVFullFrame&) = delete;

    // Its upright size.
    QSize size() const;
    // Upright RGB (QImage::Format_RGB32) at its own size, or fitted
    // into the box as MVFrameScaler fits it; null on failure.
    QImage image(QSize box = {}) const;

private:
    MVFullFrame(AVFrame* frame, const MVFrameOrientation& orientation);
    AVFrame* m_frame;
    MVFrameOrientation m_orientation;
};
