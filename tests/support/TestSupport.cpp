/*
 * Shared test helpers. They list and locate media under VELMO_MEDIA_DIR and run programs with a
 * timeout, through QProcess or a raw fork and exec. They build small media with ffmpeg and read it
 * back with ffprobe, and read process states and children from /proc. They also switch the C and
 * Qt locales for a scope and measure picture differences. The helpers that use gtest ASSERT only
 * return from themselves on failure, so callers continue unless they check.
 */
#include "TestSupport.h"

#include <QDir>
#include <cstdlib>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QProcess>

#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace testsupport {

QString mediaPath(const QString& relative)
{
    return QDir(QStringLiteral(VELMO_MEDIA_DIR)).absoluteFilePath(relative);
}

QStringList allMediaFiles()
{
    QDir root(QStringLiteral(VELMO_MEDIA_DIR));
    QStringList files;
    QDirIterator it(root.path(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Paths are relative to the media folder and .tsv files are skipped; sorting gives the
        // same order on every run.
        if (!path.endsWith(QLatin1String(".tsv")))
            files << root.relativeFilePath(path);
    }
    files.sort();
    return files;
}

ProcessResult run(const QString& program, const QStringList& args, int timeoutMs)
{
    ProcessResult result;
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    proc.start(program, args);
    // A program that cannot start returns the untouched result.
    if (!proc.waitForStarted(10000))
        return result;
    // On a timeout the child is killed and only output is filled in; crashed and exitCode keep
    // their defaults.
    if (!proc.waitForFinished(timeoutMs)) {
        proc.kill();
        proc.waitForFinished();
        result.output = proc.readAll();
        return result;
    }
    result.output = proc.readAll();
    // A crash reports exitCode -1, so it never reads as a clean 0.
    result.crashed = proc.exitStatus() != QProcess::NormalExit;
    result.exitCode = result.crashed ? -1 : proc.exitCode();
    return result;
}

// Forks and execs without QProcess: stdin is /dev/null, and stdout and stderr share one pipe.
// execv does no PATH search, so program must be a path.
ProcessResult runRaw(const QByteArray& program, const QList<QByteArray>& args, int timeoutMs)
{
    ProcessResult result;
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        return result;
    // storage owns the bytes that argv points into, so it must outlive the exec.
    std::vector<QByteArray> storage{program};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, a failed exec ends it through _exit with code 127, which skips the
        // parent's atexit handlers and gtest teardown.
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    // The parent closes its write end first, so read sees end-of-file once the child closes its
    // own end. A failed fork only needs the read end closed.
    if (pid < 0) {
        ::close(out[0]);
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    char buf[4096];
    for (;;) {
        pollfd p{out[0], POLLIN, 0};
        // The whole run is bounded, not each read: with 1000 ms allowed and 700 ms gone, poll
        // waits at most 300 ms.
        const int left = int(std::max<qint64>(0, timeoutMs - clock.elapsed()));
        // A timeout or poll error kills the child; end of output or a read error also ends the
        // loop.
        if (::poll(&p, 1, left) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        result.output.append(buf, n);
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // waitpid runs on every path after a fork, so the child is reaped. A killed child reads as
    // crashed with exitCode -1.
    result.crashed = !WIFEXITED(status);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The path goes into each failure message.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size()) << path.toStdString();
}

void makeMedia(const QString& output, const QStringList& args)
{
    // -y overwrites the output, and -loglevel error limits the captured output to errors, which
    // the assertion prints with the command line.
    QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                    QStringLiteral("-y")};
    all << args << output;
    const ProcessResult r = run(QStringLiteral(VELMO_FFMPEG), all);
    ASSERT_EQ(r.exitCode, 0) << "ffmpeg " << all.join(' ').toStdString() << "\n" << r.output.toStdString();
}

void makeWavClaimingRate(const QString& output, quint32 sampleRate)
{
    const QString real = output + QStringLiteral(".real.wav");
    // Makes a real one-second mono 16-bit WAV at 8 kHz, then rewrites only its header rates.
    makeMedia(real, {"-f", "lavfi", "-i", "anullsrc=r=8000:cl=mono", "-t", "1", "-c:a", "pcm_s16le", "-bitexact"});
    QFile in(real);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    // 16 KiB is more than the whole file: 8000 samples of 2 bytes plus a 44-byte header.
    QByteArray bytes = in.read(16 * 1024);
    in.close();
    QFile::remove(real);
    ASSERT_GE(bytes.size(), 44);
    // "fmt " at byte 12 confirms the canonical layout, with the rate at 24 and the byte rate at
    // 28, both little endian.
    ASSERT_EQ(bytes.mid(12, 4), QByteArray("fmt "));
    auto put32 = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (8 * i)) & 0xff);
    };
    put32(24, sampleRate);                     // samples a second
    // Two bytes per mono 16-bit sample, computed in 64 bits: 48000 gives 96000.
    put32(28, quint32(quint64(sampleRate) * 2)); // bytes a second, truncated as a header would
    QFile out(output);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

void makeSolidPngMkv(const QString& output, int width, int height, int frames, bool rgb)
{
    const QString picture = output + QStringLiteral(".one.png");
    // One PNG frame of the given size is looped at 10 frames a second and stream-copied, so every
    // frame is the same PNG.
    makeMedia(picture, {"-f", "lavfi", "-i", QStringLiteral("color=c=0x3060a0:s=%1x%2").arg(width).arg(height),
                        "-frames:v", "1", "-pix_fmt", rgb ? "rgb24" : "monob", "-c:v", "png"});
    makeMedia(output, {"-loop", "1", "-framerate", "10", "-i", picture, "-frames:v", QString::number(frames), "-c:v",
                       "copy"});
    QFile::remove(picture);
}

QJsonObject ffprobe(const QString& path)
{
    const ProcessResult r = run(QStringLiteral(VELMO_FFPROBE),
                                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-print_format"),
                                 QStringLiteral("json"), QStringLiteral("-show_format"),
                                 QStringLiteral("-show_streams"), path});
    // A failed run or non-JSON output gives an empty object.
    return QJsonDocument::fromJson(r.output).object();
}

QJsonObject streamOf(const QJsonObject& probe, const QString& type)
{
    // Returns the first stream whose codec_type matches, or an empty object.
    for (const QJsonValue& v : probe.value(QStringLiteral("streams")).toArray())
        if (v.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return v.toObject();
    return {};
}

namespace {
// The fields of /proc/PID/stat after the command name, and the name itself.
QList<QByteArray> statFields(qint64 pid, QByteArray* name = nullptr)
{
    // The name lies between the first '(' and the last ')', since a name may hold spaces or
    // parentheses. The rest after ") " is split on spaces, so index 0 is field 3.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    const int open = text.indexOf('(');
    const int close = text.lastIndexOf(')');
    // A text that ends within two bytes of the ')' has no fields after the name.
    if (open < 0 || close < open || close + 2 >= text.size())
        return {};
    if (name)
        *name = text.mid(open + 1, close - open - 1);
    return text.mid(close + 2).split(' ');
}
} // namespace

char processState(qint64 pid)
{
    if (pid <= 0)
        return 0;
    const QList<QByteArray> fields = statFields(pid);
    // Gives 0 for a bad pid or an unreadable stat, otherwise the one-letter state, such as 'Z'.
    return fields.isEmpty() || fields[0].isEmpty() ? 0 : fields[0].at(0);
}

QString ownerMarkOf(qint64 pid)
{
    // Field 3 (the state) comes first after the name; field 22 is the start time.
    const QList<QByteArray> fields = statFields(pid);
    // Pairs the pid with its start time, such as "1234-5678", so a pid reused by a later process
    // gets another mark. Empty when the stat cannot be read.
    return fields.size() > 19 ? QStringLiteral("%1-%2").arg(pid).arg(QString::fromLatin1(fields[19])) : QString();
}

QList<qint64> childProcessIds(qint64 parent, const QByteArray& name)
{
    QList<qint64> pids;
    // Index 1 is the parent pid (field 4). Zombies are left out, and the name must equal the one
    // /proc stores.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QByteArray command;
        const QList<QByteArray> fields = isPid ? statFields(pid, &command) : QList<QByteArray>();
        if (fields.size() > 1 && fields[1].toLongLong() == parent && command == name && fields[0] != "Z")
            pids << pid;
    }
    return pids;
}

LocaleGuard::LocaleGuard(const char* name)
{
    // Passing nullptr only queries. The result is copied because later setlocale calls may
    // overwrite it.
    m_oldC = std::setlocale(LC_ALL, nullptr);
    m_ok = std::setlocale(LC_ALL, name) != nullptr;
    // Qt gets the part before any '.' ("de_DE.UTF-8" gives "de_DE"), even when the C locale could
    // not be set.
    QLocale::setDefault(QLocale(QString::fromLatin1(name).section(QLatin1Char('.'), 0, 0)));
}

LocaleGuard::~LocaleGuard()
{
    std::setlocale(LC_ALL, m_oldC.constData());
    // Qt's default goes back to C, not to the locale it had before the guard.
    QLocale::setDefault(QLocale::c());
}

double pictureDifference(const QImage& a, const QImage& b)
{
    // 1e9 is far above any real difference, which tops out at 255.
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    // The mean absolute difference per RGB byte. For a 2x1 pair where one pixel differs by 30 in
    // each channel: 90 / 6 = 15.
    return sum / (double(x.width()) * x.height() * 3);
}

} // namespace testsupport
