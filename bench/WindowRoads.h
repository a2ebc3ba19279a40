#pragma once

// Roads a user's files and a busy machine take through the real windows,
// each watched by the stall sampler on the window's thread: a settings save
// while another program holds the settings lock, a conversion while another
// program holds the playlist's lock, a folder of files that all fail to
// load, a snapshot of a paused 8K picture, and the edit sheet replaying a
// short 8K clip. Each is driven the way a user drives it (menu actions,
// buttons, the list), so it measures whatever the windows do inside.
#include "BenchSupport.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class AppController;
class AppPreferences;
class MainWndController;

struct RoadResult {
    QString name;
    bool ran = false;
    QString note; // what happened, or why the road did not run
    StallWatch::Gap longest;
    StallWatch::Gap own; // the longest less its wait for a CPU
    int over = 0;
    double seconds = 0;

    static RoadResult notRun(const QString& name, const QString& why)
    {
        RoadResult result;
        result.name = name;
        result.note = why;
        return result;
    }
};

struct RoadSetup {
    BenchTimingApplication* app = nullptr;
    MainWndController* main = nullptr;
    AppController* controller = nullptr;
    AppPreferences* preferences = nullptr;
    QString scratch;       // a folder of the bench's own
    QString settingsStore; // the settings file in use
    QStringList clips;     // small clips with sound, to convert
    QString clip8k;        // a short 8K clip with sound
    const QStringList* alertTitles = nullptr;
};

// Runs the event loop (the sampler keeps ticking) until done() holds or the
// bound passes; answers whether done() held.
bool spinUntil(const std::function<bool()>& done, int boundMs);

// Watches `body` (which answers its note) with the sampler and the event
// timing; prints the road's figures and its slowest events.
RoadResult watchRoad(BenchTimingApplication& app, const QString& name, const std::function<QString()>& body);

class WindowRoads {
public:
    explicit WindowRoads(const RoadSetup& setup)
        : s(setup)
    {
    }

    RoadResult settingsSaveWithLockHeld();
    RoadResult conversionWithPlaylistLockHeld();
    RoadResult loadOfFailingFiles(int count);
    RoadResult snapshotOfPaused8K();
    // Until the sheet has replayed the clip `replays` times, or kSheetBoundMs.
    RoadResult sheetReplaying8K(int replays);
    static constexpr int kSheetBoundMs = 180000;

private:
    // Empties the main list and loads `paths` into it; answers whether all came.
    bool listOnly(const QStringList& paths);

    RoadSetup s;
};

// The other program of the lock roads: this bench started again with
// "--hold-lock PATH" holds an exclusive flock on PATH until its standard
// input ends. Answers the exit code.
int holdLockUntilInputEnds(const char* path);
