#pragma once

#include "KTMediaPlayer.h"
#include "MVPlayer.h"
#include "MVPlayerDisplay.h"

#include <QPointer>

#include <memory>
#include <vector>

namespace testsupport {

// A player that plays nothing: it answers the time, state and end the test
// sets, and writes down seeks, state changes and the volume. Its states
// change the way the real player's do.
class FakePreviewPlayer : public MVPlayer {
public:
    bool flushWithItem(const KTMediaPtr& item, QString* = nullptr) override
    {
        loaded = item;
        state = MVPlaybackStatePlaying; // the real one starts as soon as it has opened
        return true;
    }
    void showAudio() override {}
    void showVideo() override {}
    void stop() override
    {
        ++stops;
        state = MVPlaybackStateStopped;
        finished = false;
        if (MVPlayerDisplay* shown = display())
            shown->flushDisplay();
    }
    void stopRefreshTimer() override {}
    int playbackState() const override { return state; }
    void setPlaybackState(int s) override
    {
        if (s == MVPlaybackStatePaused && state != MVPlaybackStatePlaying)
            return; // only a playing player pauses
        state = s;
    }
    void togglePlayPause() override { setPlaybackState(state == MVPlaybackStatePlaying ? 1 : 0); }
    void seekto(double seconds) override
    {
        seeks.push_back(seconds);
        time = seconds;
    }
    double currentPlaybackTime() const override { return time; }
    bool playbackFinished() const override { return finished; }
    void setVolume(double v) override { vol = v; }
    double volume() const override { return vol; }

    KTMediaPtr loaded;
    int state = MVPlaybackStateStopped;
    double time = 0;
    bool finished = false;
    double vol = -1;
    int stops = 0;
    std::vector<double> seeks;
};

// Hands out fake players and keeps track of them.
struct FakePreviewPlayers {
    KTMediaPlayer::PlayerFactory factory()
    {
        return [this] {
            auto player = std::make_unique<FakePreviewPlayer>();
            made.push_back(player.get());
            return std::unique_ptr<MVPlayer>(std::move(player));
        };
    }
    FakePreviewPlayer* last() const { return made.empty() ? nullptr : made.back().data(); }
    std::vector<QPointer<FakePreviewPlayer>> made;
};

} // namespace testsupport
