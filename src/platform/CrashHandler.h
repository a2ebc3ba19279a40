#pragma once

#include <QByteArray>
#include <QString>

// Writes a crash report when the process dies of a fatal signal (SIGSEGV,
// SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS) and then lets the crash go
// on with the signal's default action. The handler uses only async-signal-safe
// calls: everything it needs (the folder, the version text, the stack walker's
// library, an alternate signal stack) is prepared by install().
//
// A report holds the signal, the time (UTC), the version, the load address of
// the core library and the stack's return addresses; nothing from the
// environment and no user data. Reports are files "crash-<time>-<pid>.txt".
class CrashHandler {
public:
    static constexpr const char* kReportPrefix = "crash-";
    static constexpr const char* kReportSuffix = ".txt";

    // Creates the folder (mode 0700) and installs the handler, or points an
    // installed handler at a new folder. False when the folder can't be used.
    static bool install(const QString& reportFolder, const QByteArray& version);
    static bool isInstalled();
    // Gives the calling thread an alternate signal stack, so that a stack
    // overflow on it is reported too. Threads that run long work call it.
    static void prepareThread();
    static QString reportFolder();
};
