#pragma once

#include <QDir>
#include <QDirIterator>
#include <QStringList>
#include <QtGlobal>

#include <sys/resource.h>
#include <time.h>

// Every media file below a folder (the collection's manifest left out), sorted.
inline QStringList benchMediaFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.endsWith(QLatin1String(".tsv")))
            files << path;
    }
    files.sort();
    return files;
}

// CPU seconds (user and system) of this process (RUSAGE_SELF) or of its
// waited-for children (RUSAGE_CHILDREN) so far.
inline double cpuSeconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the calling thread has used so far.
inline double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// A real view needs a platform: the screen when there is one, else the
// offscreen one. Before the application object is made.
inline void useOffscreenWithoutScreen()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}
