#pragma once

#include "KTMedia.h"
#include "MVPlayerDisplay.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class MVAudioOutput;

// Plays one item: opening, demuxing and decoding run on a thread of the
// player's own, so a slow or broken file never blocks the window. Pictures
// go to the display as packed RGB, sound to the audio output; the clock
// follows the sound when there is some, else a monotonic clock, held while
// paused. Made on the main thread and used from there only.
class MVPlayer : public QObject {
    Q_OBJECT
public:
    enum PlaybackState {
        MVPlaybackStatePlaying = 0,
        MVPlaybackStatePaused = 1,
        MVPlaybackStateStopped = 2,     // nothing loaded, or stopped
        MVPlaybackStateInterrupted = 3, // the file could not be played
    };

    explicit MVPlayer(QObject* parent = nullptr);
    // Stops (see stop) and tells the display it is gone.
    ~MVPlayer() override;

    // Gain from 0 (silent) to 128 (as decoded); 128 on a new player.
    virtual void setVolume(double volume);
    virtual double volume() const;

    // Loads the item and starts playing it from its trim start as soon as it
    // has opened; returns at once. False only when the item has no file.
    virtual bool flushWithItem(const KTMediaPtr& item, QString* error = nullptr);
    // What goes to the display: sample values (audio view) or pictures
    // (video view).
    virtual void showAudio();
    virtual void showVideo();

    // Ends playback and clears the display; returns at once. The threads end
    // within a moment and free every decoder; those still running are left
    // to MVThreadReaper, so the caller never waits for them, and nothing of
    // them reaches the display. Safe to call at any time, also before the
    // open has finished, and more than once.
    virtual void stop();
    // Stops the timer that hands frames over; nothing reaches the display
    // afterwards.
    virtual void stopRefreshTimer();

    // At the end: 2, with playbackFinished() true and the last picture kept
    // on the display. A file that cannot be played: 3.
    virtual int playbackState() const;
    // 0 plays, 1 pauses; 2 and 3 stop.
    virtual void setPlaybackState(int state);
    // Playing pauses, paused plays; after the end or a stop it plays anew.
    virtual void togglePlayPause();

    // Times are on the item's time line: seconds from the source's start
    // time, 0 to the item's timeLineLength() (the kept and part ranges count
    // the same way).
    // Goes to a time, accurate to the frame; held to the time line;
    // non-finite values are ignored. Works
    // while playing, paused or still opening; after the end it pauses at the
    // target.
    virtual void seekto(double seconds);
    // Never NaN; equal to a seek's target at once.
    virtual double currentPlaybackTime() const;
    // True once the last frame (or the last sound) has been presented.
    virtual bool playbackFinished() const;

    // Where pictures and sample values go (none: nowhere). The display is
    // told when the player goes. A display that is also a QObject is never
    // called once destroyed; any other must detach itself (nullptr) first.
    void setDisplay(MVPlayerDisplay* display);
    MVPlayerDisplay* display() const;

    // The size, in device pixels, the display draws the whole upright
    // picture at; pictures are scaled down to it (never up), which costs far
    // less than converting them whole. An empty size: the picture's own size.
    // Takes effect at once, also while playing.
    void setDrawSize(QSize size);
    QSize drawSize() const;

    // A number no other player of this process has: frames carry it.
    quint64 generation() const;

    // Where sound goes. By default Qt Multimedia's sink on the default
    // device, or a null output that consumes samples at the real rate when
    // there is no device. Tests install their own (process-wide; nullptr
    // goes back to the default).
    using AudioOutputFactory = std::function<std::unique_ptr<MVAudioOutput>()>;
    static void setAudioOutputFactory(AudioOutputFactory factory);

Q_SIGNALS:
    // The open has ended, well or not.
    void opened(bool ok);
    // playbackState() or playbackFinished() changed.
    void stateChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};
