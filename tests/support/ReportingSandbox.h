#pragma once

#include "ReportClient.h"

#include <QByteArray>
#include <QTemporaryDir>

namespace testsupport {

// A reporting client for tests: settings store and data folder in a temporary
// folder, plain http to 127.0.0.1 allowed as an endpoint while it lives.
class ReportingSandbox {
public:
    static constexpr const char* kAppIdentifier = "0123456789abcdef0123456789abcdef";

    ReportingSandbox();
    ~ReportingSandbox();
    ReportingSandbox(const ReportingSandbox&) = delete;
    ReportingSandbox& operator=(const ReportingSandbox&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    // Names the endpoint in the settings; an empty url removes it.
    void setEndpoint(const QByteArray& url);

    ReportClient client;

private:
    QTemporaryDir m_dir;
};

} // namespace testsupport
