#pragma once

#include <QString>

// A home folder injected in place of the user's (tests and the batch
// driver's sandbox give a temporary folder): whatever looks for the home
// folder, the settings or the music folder asks here first. Process-wide,
// safe from any thread.
class HomeFolderOverride {
public:
    HomeFolderOverride() = delete;

    static void set(const QString& folder); // empty: no override
    static QString get();                   // empty when there is none
};
