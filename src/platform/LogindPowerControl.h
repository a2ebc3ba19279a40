#pragma once

#include "PowerControl.h"

#include <QDBusConnection>

// Power actions through systemd-logind's manager on the system bus, without
// an authentication prompt (a user who may not suspend or power off gets an
// error back instead of a dialog).
class LogindPowerControl : public PowerControl {
public:
    // bus: the bus logind is reached on (the system bus unless another one is given).
    explicit LogindPowerControl(const QDBusConnection& bus = QDBusConnection::systemBus());

    bool suspend(QString* error) override;
    bool powerOff(QString* error) override;

private:
    bool callManager(const QString& method, QString* error);

    QDBusConnection m_bus;
};
