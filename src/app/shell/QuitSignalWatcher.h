#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into quitRequested() on the thread that
// made the watcher (the main thread), so that the session's logout, a kill
// and Ctrl-C take the application's one road out instead of ending the
// process where it stands.
//
// The handler only writes the signal's number into a pipe, which is all a
// signal handler may safely do. SIGINT and SIGHUP that were ignored when the
// watcher was made (a launch in the background, or under nohup) stay ignored.
// One watcher at a time; the previous handlers come back when it goes.
class QuitSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit QuitSignalWatcher(QObject* parent = nullptr);
    ~QuitSignalWatcher() override;

    // False when the pipe could not be made or another watcher is alive.
    bool isActive() const { return m_active; }
    // The number of the signal behind the latest quitRequested(), 0 before.
    int lastSignal() const { return m_lastSignal; }

Q_SIGNALS:
    void quitRequested();

private:
    void readPipe();

    QSocketNotifier* m_notifier = nullptr;
    bool m_active = false;
    int m_lastSignal = 0;
};
