#include "MVPlayer.h"

#include "MVBackgroundQueue.h"
#include "MVFrameReleaser.h"
#include "MVPlayerClock.h"
#include "MVPlayerSession.h"
#include "MVPlayerTimeline.h"
#include "MVPlayerWorkers.h"

#include <QFile>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <limits>
#include <optional>

namespace {

std::atomic<quint64> g_generation{1};

// A frame is shown once the clock is this close to its time.
constexpr double kDueSlack = 0.002;
// How often the audio view gets its sample values.
constexpr auto kScopeInterval = std::chrono::milliseconds(33);
constexpr int kIdleTickMs = 20;
constexpr double kSoundEndGrace = 0.5;
constexpr int kPlayingTickMs = 10;

// Wakes the session's threads from a thread of its own. Waking the waiters
// of a condition variable can itself wait for waiters woken before to be
// scheduled (the C library's condition variable does so), which on a busy
// machine has held the window's thread for tens of milliseconds.
void wakeThreads(const std::shared_ptr<MVPlayerSession>& session)
{
    static MVBackgroundQueue* waking = new MVBackgroundQueue("MVPlayer wake");
    waking->post([session] { session->changed.notify_all(); });
}

uint64_t packDrawSize(QSize size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return 0;
    return (uint64_t(uint32_t(size.width())) << 32) | uint32_t(size.height());
}

} // namespace

struct MVPlayer::Private {
    explicit Private(MVPlayer* q)
        : q(q)
    {
    }

    MVPlayer* const q;
    MVPlayerDisplay* display = nullptr;
    // The display's object when it is one, so that a display destroyed
    // without telling us is never called.
    QPointer<QObject> displayObject;
    bool displayIsObject = false;

    KTMediaPtr item;
    double volume = 128.0;
    int state = MVPlaybackStateStopped;
    bool finished = false;
    enum class Show { Unset, Audio, Video } show = Show::Unset;
    const quint64 generation = g_generation.fetch_add(1);
    bool refreshStopped = false;
    bool destroying = false;
    // A wake-up from the decoder is on its way to the main thread.
    std::atomic<bool> wakePosted{false};
    // How the decoder reaches this object: cut when the session is let go,
    // since its threads may outlive it.
    struct WakeLink {
        std::mutex lock;
        Private* target = nullptr;
    };
    std::shared_ptr<WakeLink> wakeLink;
    QSize drawSize;

    std::shared_ptr<MVPlayerSession> session;
    MVPlayerWorkers workers;
    QTimer timer;

    MVPlayerClock clock;
    bool clockStarted = false; // the current serial's first picture is out
    bool openReported = false;
    bool openOk = false;
    MVPlayerTimeline timeline;
    double lastVideoEnd = -std::numeric_limits<double>::infinity();
    std::chrono::steady_clock::time_point lastScope;

    MVPlayerDisplay* liveDisplay() const
    {
        if (displayIsObject && !displayObject)
            return nullptr;
        return display;
    }

    double clamp(double t) const { return timeline.clamp(t); }

    void start(double from);
    void shutdown();
    void play();
    void pause();
    void tick();
    void woken();
    void followSound(const MVPlayerSession& s);
    QVector<float> scopeValues(const MVPlayerSession& s) const;
    void schedule(int ms);
};

void MVPlayer::Private::start(double from)
{
    shutdown();
    const QByteArray path = QFile::encodeName(item->filePath());
    session = std::make_shared<MVPlayerSession>(path);

    // Until the file is open, the probed facts stand for its time line.
    timeline.setProbed(item->startTime(), item->timeLineLength());
    openReported = false;
    openOk = false;
    clockStarted = false;
    finished = false;
    lastVideoEnd = -std::numeric_limits<double>::infinity();

    const double target = clamp(from + timeline.start());
    clock.hold();
    clock.set(target);
    session->target = target;
    session->gain = float(volume / 128.0);
    session->drawSize = packDrawSize(drawSize);
    // The link is cut before this object goes: a wake-up is posted only
    // while it lives, and a posted one dies with it.
    wakeLink = std::make_shared<WakeLink>();
    wakeLink->target = this;
    session->wake = [link = wakeLink] {
        std::lock_guard<std::mutex> guard(link->lock);
        Private* p = link->target;
        if (p && !p->wakePosted.exchange(true))
            QMetaObject::invokeMethod(p->q, [p] { p->woken(); }, Qt::QueuedConnection);
    };

    workers.start(session);
    schedule(0);
}

void MVPlayer::Private::shutdown()
{
    timer.stop();
    if (!session)
        return;
    session->abort = true;
    {
        // Whoever waits checks `abort` under the lock: no wake-up is lost.
        std::lock_guard<std::mutex> lock(session->lock);
    }
    wakeThreads(session);
    {
        std::lock_guard<std::mutex> guard(wakeLink->lock);
        wakeLink->target = nullptr;
    }
    workers.release();
    // When the threads have ended, this is the last hold on what they left
    // in the queues.
    MVFrameReleaser::dispose(std::move(session));
    session.reset();
    clockStarted = false;
    clock.hold();
}

void MVPlayer::Private::play()
{
    state = MVPlaybackStatePlaying;
    {
        std::lock_guard<std::mutex> lock(session->lock);
        session->paused = false;
    }
    wakeThreads(session);
    if (clockStarted)
        clock.run();
    schedule(0);
}

void MVPlayer::Private::pause()
{
    state = MVPlaybackStatePaused;
    clock.hold();
    {
        std::lock_guard<std::mutex> lock(session->lock);
        session->paused = true;
    }
    wakeThreads(session);
}

void MVPlayer::Private::schedule(int ms)
{
    if (refreshStopped || !session)
        return;
    timer.start(std::max(0, ms));
}

// Called with the session locked: the clock follows the sound while it plays.
void MVPlayer::Private::followSound(const MVPlayerSession& s)
{
    const MVPlayerSession::AudioClock& a = s.audioClock;
    if (!s.hasAudio || a.serial != s.serial || !a.running)
        return;
    const double since = std::chrono::duration<double>(std::chrono::steady_clock::now() - a.stamp).count();
    clock.set(a.pts + std::min(since, 0.1));
}

// Called with the session locked: a copy of what the audio thread handed over.
QVector<float> MVPlayer::Private::scopeValues(const MVPlayerSession& s) const
{
    QVector<float> values(MVPlayerSession::kScopeValues, 0.0f);
    if (s.audioClock.serial != s.serial)
        return values;
    std::copy_n(s.scope.begin(), std::min<qsizetype>(values.size(), qsizetype(s.scope.size())), values.begin());
    return values;
}

// Something the tick waits for has come: no need to wait for the timer.
void MVPlayer::Private::woken()
{
    wakePosted = false;
    if (timer.isActive() && !clockStarted)
        tick();
}

void MVPlayer::Private::tick()
{
    const std::shared_ptr<MVPlayerSession> s = session;
    if (!s || refreshStopped)
        return;
    bool emitOpened = false;
    bool emitState = false;
    bool wake = false;
    std::optional<MVPlayerSession::VideoFrame> frame;
    // Pictures passed over as late, and the one shown once the display has
    // its copy, are let go off this thread (see MVFrameReleaser).
    std::vector<MVPlayerSession::VideoFrame> done;
    std::optional<QVector<float>> samples;
    int next = state == MVPlaybackStatePlaying ? kPlayingTickMs : kIdleTickMs;
    {
        std::lock_guard<std::mutex> lock(s->lock);
        if (!openReported && s->openState != MVPlayerSession::Opening) {
            openReported = true;
            openOk = s->openState == MVPlayerSession::Opened;
            emitOpened = true;
            if (openOk) {
                timeline.setOpened(s->startTime, s->duration, item->timeLineLength());
                if (!clockStarted)
                    clock.set(clamp(clock.time()));
            } else {
                state = MVPlaybackStateInterrupted;
                emitState = true;
            }
        }
        if (openOk && !clockStarted) {
            // The first picture of a serial is shown at once, paused or not,
            // and the clock starts with it.
            bool ready = false;
            if (s->hasVideo) {
                if (!s->video.empty()) {
                    frame = std::move(s->video.front());
                    s->video.pop_front();
                    ready = true;
                } else {
                    ready = s->videoEnded || s->videoLate;
                }
            } else {
                ready = !s->audio.empty() || s->audioEnded;
            }
            if (ready) {
                clockStarted = true;
                s->clockSerial = s->serial;
                s->clockStart = clock.time();
                if (state == MVPlaybackStatePlaying)
                    clock.run();
                wake = true;
                next = 0;
            }
        } else if (openOk && state == MVPlaybackStatePlaying) {
            followSound(*s);
            const double now = clock.time();
            // The latest due picture; older due ones are late and dropped.
            while (!s->video.empty() && s->video.front().pts <= now + kDueSlack) {
                if (frame)
                    done.push_back(std::move(*frame));
                frame = std::move(s->video.front());
                s->video.pop_front();
                // The decoder refills the queue in runs: it is woken when one is due.
                if (s->video.size() <= MVPlayerSession::kVideoRefillAt)
                    wake = true;
            }
            if (!s->video.empty())
                next = std::clamp(int(std::ceil((s->video.front().pts - now) * 1000)), 1, kPlayingTickMs);
            if (show == Show::Audio && s->hasAudio && s->audioClock.serial == s->serial && s->audioClock.running) {
                const auto at = std::chrono::steady_clock::now();
                if (at - lastScope >= kScopeInterval) {
                    lastScope = at;
                    samples = scopeValues(*s);
                }
            }
            if (frame)
                lastVideoEnd = frame->pts + frame->duration;
            const bool videoDone =
                !s->hasVideo || (s->videoEnded && s->video.empty() && now >= lastVideoEnd - 1e-3);
            // The sound is done once played out; should the output never say
            // so, once the clock is well past its end.
            const MVPlayerSession::AudioClock& a = s->audioClock;
            const bool audioDone = !s->hasAudio
                || (a.serial == s->serial && (a.drained || (a.ended && now >= a.endPts + kSoundEndGrace)));
            if (videoDone && audioDone && !frame) {
                finished = true;
                state = MVPlaybackStateStopped;
                clock.hold();
                clock.set(clamp(clock.time()));
                emitState = true;
            }
        }
        if (frame && !frame->image.isNull())
            lastVideoEnd = frame->pts + frame->duration;
    }
    if (wake)
        wakeThreads(s);

    // The display and the signals may call back into the player, or end it.
    QPointer<MVPlayer> alive(q);
    MVPlayerDisplay* target = liveDisplay();
    if (frame && target && show != Show::Audio)
        target->presentFrame({frame->image, frame->pts - timeline.start(), generation, frame->full});
    if (frame)
        done.push_back(std::move(*frame));
    if (!done.empty())
        MVFrameReleaser::dispose(std::move(done));
    if (!alive)
        return;
    target = liveDisplay();
    if (samples && target)
        target->drawAudioSamples(*samples);
    if (!alive)
        return;
    if (emitOpened)
        Q_EMIT q->opened(openOk);
    if (!alive)
        return;
    if (emitState)
        Q_EMIT q->stateChanged();
    if (!alive)
        return;
    schedule(next);
}

MVPlayer::MVPlayer(QObject* parent)
    : QObject(parent)
    , d(std::make_unique<Private>(this))
{
    d->timer.setSingleShot(true);
    d->timer.setTimerType(Qt::PreciseTimer);
    connect(&d->timer, &QTimer::timeout, this, [this] { d->tick(); });
}

MVPlayer::~MVPlayer()
{
    d->destroying = true;
    stop();
    if (MVPlayerDisplay* display = d->liveDisplay())
        display->playerGone(this);
}

void MVPlayer::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return;
    d->volume = qBound(0.0, volume, 128.0);
    if (d->session)
        d->session->gain = float(d->volume / 128.0);
}

double MVPlayer::volume() const
{
    return d->volume;
}

bool MVPlayer::flushWithItem(const KTMediaPtr& item, QString* error)
{
    if (d->session)
        stop();
    if (!item || item->filePath().isEmpty()) {
        if (error)
            *error = QStringLiteral("no file");
        return false;
    }
    d->item = item;
    d->refreshStopped = false;
    d->state = MVPlaybackStatePlaying;
    d->start(item->dTrimStart());
    Q_EMIT stateChanged();
    return true;
}

void MVPlayer::showAudio()
{
    d->show = Private::Show::Audio;
}

void MVPlayer::showVideo()
{
    d->show = Private::Show::Video;
}

void MVPlayer::stop()
{
    d->shutdown();
    const bool changed = d->state != MVPlaybackStateStopped || d->finished;
    d->state = MVPlaybackStateStopped;
    d->finished = false;
    if (MVPlayerDisplay* display = d->liveDisplay())
        display->flushDisplay();
    if (changed && !d->destroying)
        Q_EMIT stateChanged();
}

void MVPlayer::stopRefreshTimer()
{
    d->refreshStopped = true;
    d->timer.stop();
}

int MVPlayer::playbackState() const
{
    return d->state;
}

void MVPlayer::setPlaybackState(int state)
{
    const int before = d->state;
    const bool finishedBefore = d->finished;
    switch (state) {
    case MVPlaybackStatePlaying:
        if (!d->session || d->state == MVPlaybackStateInterrupted) {
            // After a stop: load anew.
            if (!d->item)
                return;
            d->refreshStopped = false;
            d->state = MVPlaybackStatePlaying;
            d->start(d->item->dTrimStart());
        } else if (d->finished || d->state == MVPlaybackStateStopped) {
            // After the end: from the start again.
            seekto(d->item->dTrimStart());
            d->finished = false;
            d->play();
        } else if (d->state == MVPlaybackStatePaused) {
            d->play();
        }
        break;
    case MVPlaybackStatePaused:
        if (d->session && d->state == MVPlaybackStatePlaying)
            d->pause();
        break;
    default:
        stop();
        if (state == MVPlaybackStateInterrupted)
            d->state = MVPlaybackStateInterrupted;
        break;
    }
    if (d->state != before || d->finished != finishedBefore)
        Q_EMIT stateChanged();
}

void MVPlayer::togglePlayPause()
{
    setPlaybackState(d->state == MVPlaybackStatePlaying ? MVPlaybackStatePaused : MVPlaybackStatePlaying);
}

void MVPlayer::seekto(double seconds)
{
    if (!std::isfinite(seconds))
        return;
    const double target = d->clamp(seconds + d->timeline.start());
    d->clock.hold();
    d->clock.set(target);
    const std::shared_ptr<MVPlayerSession> s = d->session;
    if (!s)
        return;
    std::deque<MVPlayerSession::VideoFrame> pictures;
    std::deque<MVPlayerSession::AudioChunk> sound;
    {
        std::lock_guard<std::mutex> lock(s->lock);
        ++s->serial;
        s->target = target;
        pictures.swap(s->video);
        sound.swap(s->audio);
        s->clearQueues();
    }
    MVFrameReleaser::dispose(std::make_pair(std::move(pictures), std::move(sound)));
    wakeThreads(s);
    d->clockStarted = false;
    d->lastVideoEnd = -std::numeric_limits<double>::infinity();
    if (d->finished) {
        // A seek after the end shows the picture there, ready to play on.
        d->finished = false;
        d->state = MVPlaybackStatePaused;
        {
            std::lock_guard<std::mutex> lock(s->lock);
            s->paused = true;
        }
        Q_EMIT stateChanged();
    }
    d->schedule(0);
}

double MVPlayer::currentPlaybackTime() const
{
    const double t = d->clock.time();
    return (std::isfinite(t) ? d->clamp(t) : d->timeline.start()) - d->timeline.start();
}

bool MVPlayer::playbackFinished() const
{
    return d->finished;
}

void MVPlayer::setDisplay(MVPlayerDisplay* display)
{
    d->display = display;
    QObject* object = dynamic_cast<QObject*>(display);
    d->displayObject = object;
    d->displayIsObject = object != nullptr;
}

void MVPlayer::setDrawSize(QSize size)
{
    d->drawSize = size;
    if (d->session)
        d->session->drawSize = packDrawSize(size);
}

QSize MVPlayer::drawSize() const
{
    return d->drawSize;
}

MVPlayerDisplay* MVPlayer::display() const
{
    return d->liveDisplay();
}

quint64 MVPlayer::generation() const
{
    return d->generation;
}

void MVPlayer::setAudioOutputFactory(AudioOutputFactory factory)
{
    MVPlayerWorkers::setAudioOutputFactory(std::move(factory));
}
