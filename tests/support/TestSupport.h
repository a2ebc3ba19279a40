#pragma once

#include <QByteArray>
#include <QImage>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// Helpers for tests: real-world media, media generated with ffmpeg, child
// processes and locale switching.
namespace testsupport {

// How long a test waits for what should happen (a child to stop or end, a
// job to end, an alert to come): a moment on a quiet machine, far longer on a
// busy one. The wait ends as soon as it happens.
inline constexpr int kLongWaitMs = 120000;

// A file of the shared real-world media collection, by its path below it.
QString mediaPath(const QString& relative);

// Every media file of the shared collection (relative paths, sorted).
QStringList allMediaFiles();

struct ProcessResult {
    int exitCode = -1;
    bool crashed = false;
    QByteArray output; // standard output and error merged
};

// Runs a program with an argument list and waits for it (timeout in ms).
ProcessResult run(const QString& program, const QStringList& args, int timeoutMs = 120000);

// Runs a program with arguments given as raw bytes (names that are not valid
// UTF-8 cannot pass through QString), standard input /dev/null.
ProcessResult runRaw(const QByteArray& program, const QList<QByteArray>& args, int timeoutMs = 120000);

// Writes bytes to path, replacing what was there; fails the current test
// when it cannot.
void writeFile(const QString& path, const QByteArray& bytes);

// Makes a media file with ffmpeg: the arguments go between "-y" and the output
// path, e.g. {"-f","lavfi","-i","testsrc=size=320x240:rate=25:duration=1"}.
// Fails the current test when ffmpeg fails.
void makeMedia(const QString& output, const QStringList& args);

// A 16 KB mono 16-bit WAV file whose header claims the given sample rate
// (and the byte rate that goes with it), written over a real header.
void makeWavClaimingRate(const QString& output, quint32 sampleRate);

// A Matroska file of `frames` PNG pictures of one colour, `width` by
// `height`: made from one small one-bit picture, so even a huge size is quick
// to make (and slow to decode).
void makeSolidPngMkv(const QString& output, int width, int height, int frames = 10, bool rgb = false);

// ffprobe's view of a file: {"format":{...},"streams":[...]}.
QJsonObject ffprobe(const QString& path);

// The first stream of a kind ("video", "audio") in ffprobe's view of a file;
// empty when there is none.
QJsonObject streamOf(const QJsonObject& probe, const QString& type);

// The one-letter state of a process (R, S, T, Z...), or 0 when it is gone.
char processState(qint64 pid);

// The mark that names a running process as the owner of its files,
// "<pid>-<start time>" (see FileHelper::processOwnerMark); empty when it is gone.
QString ownerMarkOf(qint64 pid);

// The live children of a process whose command name is `name`.
QList<qint64> childProcessIds(qint64 parent, const QByteArray& name);

// Switches the C and Qt locales for the life of the object; isAvailable()
// tells whether the requested locale exists on this machine.
class LocaleGuard {
public:
    explicit LocaleGuard(const char* name = "de_DE.UTF-8");
    ~LocaleGuard();
    bool isAvailable() const { return m_ok; }
    LocaleGuard(const LocaleGuard&) = delete;
    LocaleGuard& operator=(const LocaleGuard&) = delete;
private:
    QByteArray m_oldC;
    bool m_ok = false;
};

// Mean absolute difference of two RGB pictures of one size, per channel
// value (0 alike .. 255); a large number when the sizes differ.
double pictureDifference(const QImage& a, const QImage& b);

} // namespace testsupport
