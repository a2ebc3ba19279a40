#include "MVPlayer.h"

#include "MVAudioOutput.h"

#include <QMutex>

#include <atomic>
#include <cmath>

// Placeholder until the decoding thread lands: loads nothing and plays
// nothing, but keeps every promise of the interface.

namespace {
std::atomic<quint64> g_generation{1};
QMutex g_factoryLock;
MVPlayer::AudioOutputFactory g_factory;
} // namespace

struct MVPlayer::Private {
    MVPlayerDisplay* display = nullptr;
    KTMediaPtr item;
    double volume = 128.0;
    double time = 0;
    int state = MVPlaybackStateStopped;
    quint64 generation = g_generation.fetch_add(1);
};

MVPlayer::MVPlayer(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
}

MVPlayer::~MVPlayer()
{
    stop();
    if (d->display)
        d->display->playerGone(this);
}

void MVPlayer::setVolume(double volume)
{
    d->volume = qBound(0.0, volume, 128.0);
}

double MVPlayer::volume() const
{
    return d->volume;
}

bool MVPlayer::flushWithItem(const KTMediaPtr& item, QString* error)
{
    if (!item || item->filePath().isEmpty()) {
        if (error)
            *error = QStringLiteral("no file");
        return false;
    }
    d->item = item;
    d->time = item->dTrimStart();
    d->state = MVPlaybackStatePlaying;
    return true;
}

void MVPlayer::showAudio() {}
void MVPlayer::showVideo() {}

void MVPlayer::stop()
{
    d->state = MVPlaybackStateStopped;
    if (d->display)
        d->display->flushDisplay();
}

void MVPlayer::stopRefreshTimer() {}

int MVPlayer::playbackState() const
{
    return d->state;
}

void MVPlayer::setPlaybackState(int state)
{
    d->state = state;
    Q_EMIT stateChanged();
}

void MVPlayer::togglePlayPause()
{
    setPlaybackState(d->state == MVPlaybackStatePlaying ? MVPlaybackStatePaused : MVPlaybackStatePlaying);
}

void MVPlayer::seekto(double seconds)
{
    if (std::isfinite(seconds))
        d->time = seconds;
}

double MVPlayer::currentPlaybackTime() const
{
    return d->time;
}

bool MVPlayer::playbackFinished() const
{
    return false;
}

void MVPlayer::setDisplay(MVPlayerDisplay* display)
{
    d->display = display;
}

MVPlayerDisplay* MVPlayer::display() const
{
    return d->display;
}

quint64 MVPlayer::generation() const
{
    return d->generation;
}

void MVPlayer::setAudioOutputFactory(AudioOutputFactory factory)
{
    QMutexLocker lock(&g_factoryLock);
    g_factory = std::move(factory);
}
