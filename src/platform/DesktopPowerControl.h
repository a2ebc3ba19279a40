#pragma once

#include "PowerControl.h"

#include <QDBusConnection>

#include <memory>

// Shuts down through the desktop's session manager, so that running
// applications get their chance to save their work or to refuse; the power
// layer given as fallback (logind in the application) powers off only when no
// session manager answers. Sleep goes straight to the fallback.
class DesktopPowerControl : public PowerControl {
public:
    static constexpr int kDefaultReplyTimeoutMs = 10000;

    // sessionBus: where the session managers are looked for (the user's
    // session bus in the application). fallback: takes power-offs that no
    // session manager answered, and every suspend. replyTimeoutMs: how long a
    // session manager may take to answer a call.
    DesktopPowerControl(const QDBusConnection& sessionBus, std::unique_ptr<PowerControl> fallback,
                        int replyTimeoutMs = kDefaultReplyTimeoutMs);

    bool suspend(QString* error) override;

    // Asks GNOME's, then Plasma's, then Xfce's session manager, the first one
    // present on the session bus that takes the call wins. A manager that
    // answers with an error passes the request on to the next one. A manager
    // that does not answer in time ends the request with a failure: it may be
    // showing its dialog, and powering off under it would cost the work it is
    // asking about.
    bool powerOff(QString* error) override;

private:
    QDBusConnection m_bus;
    std::unique_ptr<PowerControl> m_fallback;
    int m_replyTimeoutMs;
};
