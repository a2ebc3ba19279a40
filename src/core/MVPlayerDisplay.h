#pragma once

#include <QImage>
#include <QVector>

#include <memory>

class MVFullFrame;
class MVPlayer;

// A decoded picture on its way to the screen. It carries its own size and
// row stride (inside `image`, 32-bit RGB) and the generation of the
// player that made it, so a view drops frames of a player it no longer shows.
struct MVVideoFrame {
    QImage image;            // QImage::Format_RGB32, at most the player's draw size
    double pts = 0;          // seconds on the item's time line (0 at the source's start time)
    quint64 generation = 0;  // MVPlayer::generation() of the maker
    // The whole picture when `image` was scaled down (snapshots); else none.
    std::shared_ptr<const MVFullFrame> full;
};

// What a player draws into: the preview's views implement it. Every call
// comes on the main thread.
class MVPlayerDisplay {
public:
    virtual ~MVPlayerDisplay() = default;

    // A new frame to show.
    virtual void presentFrame(const MVVideoFrame& frame) = 0;
    // The current sample values while sound plays (mono mix, -1..1, a few
    // hundred values, for the audio view's picture).
    virtual void drawAudioSamples(const QVector<float>& samples) = 0;
    // The picture is to be cleared (on stop and when the player goes).
    virtual void flushDisplay() = 0;
    // The player is being destroyed; the display must forget it.
    virtual void playerGone(MVPlayer* player) = 0;
};
