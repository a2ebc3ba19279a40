#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace testsupport {

// Collects the program's log lines (qDebug/qInfo/qWarning...) for the life of
// the object, then restores the previous handler. One at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    bool contains(const QString& text) const;

private:
    static void handler(QtMsgType, const QMessageLogContext&, const QString& message);
    QtMessageHandler m_previous = nullptr;
};

} // namespace testsupport
