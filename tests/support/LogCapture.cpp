/*
 * The handler appends each message, of any type, to a mutex-guarded list shared by all instances,
 * and does not pass it on. The constructor clears the list and installs the handler, and the
 * destructor restores the handler it replaced.
 */
#include "LogCapture.h"

#include <QMutexLocker>

namespace testsupport {

namespace {
QMutex g_mutex;
QStringList g_lines;
}

LogCapture::LogCapture()
{
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    qInstallMessageHandler(m_previous);
}

void LogCapture::handler(QtMsgType, const QMessageLogContext&, const QString& message)
{
    QMutexLocker lock(&g_mutex);
    g_lines << message;
}

QStringList LogCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool LogCapture::contains(const QString& text) const
{
    const QStringList all = lines();
    for (const QString& line : all)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace testsupport
