/*
 * Points the settings store at a file in a temporary folder and allows loopback http while the
 * object lives. The destructor withdraws the allowance and switches the store to after.ini, so
 * later writes miss the test's settings.ini.
 */
#include "ReportingSandbox.h"

#include "ReportSender.h"
#include "UserDefaults.h"

namespace testsupport {

ReportingSandbox::ReportingSandbox()
{
    UserDefaults::useStoreFile(m_dir.filePath("settings.ini"));
    ReportSender::setAllowLoopbackHttpForTesting(true);
    client.setDataFolder(m_dir.filePath("data"));
    client.configure(QString::fromLatin1(kAppIdentifier));
}

ReportingSandbox::~ReportingSandbox()
{
    ReportSender::setAllowLoopbackHttpForTesting(false);
    UserDefaults::useStoreFile(m_dir.filePath("after.ini"));
}

void ReportingSandbox::setEndpoint(const QByteArray& url)
{
    // An empty url stores a null QVariant instead of an empty string.
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(ReportSender::kEndpointKey),
                                                   url.isEmpty() ? QVariant() : QVariant(QString::fromUtf8(url)));
}

} // namespace testsupport
