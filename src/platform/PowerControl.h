#pragma once

#include <QString>

// Puts the machine to sleep or powers it off. The application uses the desktop
// implementation (the session manager, with logind behind it); tests install a
// recording one so that nothing real happens.
class PowerControl {
public:
    virtual ~PowerControl() = default;

    // Each asks for the action without waiting for it to happen; on failure
    // they answer false and, when given, fill error with a readable reason.
    virtual bool suspend(QString* error) = 0;
    virtual bool powerOff(QString* error) = 0;
};
