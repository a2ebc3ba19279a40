#pragma once

#include "ConvertOperation.h"
#include "KTMedia.h"

#include <QImage>
#include <QString>

#include <functional>
#include <vector>

#include <sys/types.h>

namespace testsupport {

// Runs conversion jobs on a thread pool of the given size and waits for all
// of them while the calling thread handles its events. While waiting, calls
// watch (when given) every few milliseconds.
void runJobs(const std::vector<ConvertOperation*>& jobs, int threads, std::function<void()> watch = {},
             int timeoutMs = 120000);

// A probed item with an output name and extension; the other output settings
// are those a test sets.
KTMediaPtr probedItem(const QString& path, const QString& outName, const QString& ext);

// The first video frame of a file as an RGB picture.
QImage firstFrame(const QString& path);

// Puts a stand-in in ffmpeg's place for the life of the object (in folder):
// real ffmpeg, but an output whose name holds "short" gets only one second,
// one whose name holds "junk" gets a few bytes that are no media (and status
// 0), an input whose name holds "shrinks" loses the second half of its
// bytes just before ffmpeg starts, one whose name holds "rewritten" is
// overwritten in place by the file of its name plus ".new" then, and for an
// output whose name holds "nomark" the watermark picture goes.
class DisturbedFfmpeg {
public:
    explicit DisturbedFfmpeg(const QString& folder);
    ~DisturbedFfmpeg();
    DisturbedFfmpeg(const DisturbedFfmpeg&) = delete;
    DisturbedFfmpeg& operator=(const DisturbedFfmpeg&) = delete;
};

// MPEG-4 video at a small size with AAC sound: quick to encode.
void quickVideo(KTMedia& m, const QString& size = QStringLiteral("320*240"), double videoKbps = 800);

enum class RunEnd {
    Killed,       // ended while converting
    Committed,    // finished and kept its output
    KilledNaming, // ended after naming its output, before dropping the working mark
    Alive,        // still converting until the caller kills it
};

// A run of ours in a child process: it prepares an output of name.ext in
// folder (ConvertOutputFile), writes into the working file and ends as `end`
// says, without tidying up, as a process that was killed. Answers the child's
// pid (still running for Alive: the caller kills and reaps it), or -1.
pid_t runInChild(const QString& folder, const QString& name, const QString& ext, RunEnd end);

} // namespace testsupport
