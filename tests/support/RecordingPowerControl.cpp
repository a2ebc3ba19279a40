/*
 * Records power requests for tests. suspend() and powerOff() both go through record(), which
 * appends the request name under one mutex and answers according to the refusal flag.
 */
#include "RecordingPowerControl.h"

#include <QMutexLocker>

bool RecordingPowerControl::suspend(QString* error)
{
    return record(QStringLiteral("suspend"), error);
}

bool RecordingPowerControl::powerOff(QString* error)
{
    return record(QStringLiteral("powerOff"), error);
}

QStringList RecordingPowerControl::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void RecordingPowerControl::setRefuses(bool refuses)
{
    QMutexLocker lock(&m_mutex);
    m_refuses = refuses;
}

// A refused request is still recorded; error is optional and is set only on refusal.
bool RecordingPowerControl::record(const QString& request, QString* error)
{
    QMutexLocker lock(&m_mutex);
    m_requests.append(request);
    if (m_refuses && error)
        *error = QStringLiteral("refused by the test");
    return !m_refuses;
}
