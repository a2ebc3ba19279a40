#pragma once

#include "PowerControl.h"

#include <QMutex>
#include <QStringList>

// A power layer that only writes down what it was asked ("suspend",
// "powerOff"), in order. It can be told to refuse.
class RecordingPowerControl : public PowerControl {
public:
    bool suspend(QString* error) override;
    bool powerOff(QString* error) override;

    QStringList requests() const;
    void setRefuses(bool refuses);

private:
    bool record(const QString& request, QString* error);

    mutable QMutex m_mutex;
    QStringList m_requests;
    bool m_refuses = false;
};
