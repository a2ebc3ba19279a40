/*
 * Routes the application menu's commands either to the feedback window or to addresses stored in
 * user settings. An address opens through the workspace only when Workspace::isOpenableLink
 * accepts it; otherwise the command does nothing.
 */
#include "MacAppHelper.h"

#include "GlobalFun.h"
#include "MVReportCtlMgr.h"
#include "UserDefaults.h"
#include "Workspace.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace {
// A QPointer, so sharedInstance returns null once the last helper made is destroyed.
QPointer<MacAppHelper> g_shared;
} // namespace

MacAppHelper::MacAppHelper(Workspace* workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
{
    // Each new helper replaces the one shared before it.
    g_shared = this;
}

MacAppHelper::~MacAppHelper() = default;

MacAppHelper* MacAppHelper::sharedInstance()
{
    return g_shared.data();
}

QString MacAppHelper::openableAddress(const char* key)
{
    const QString text = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(key));
    return Workspace::isOpenableLink(QUrl(text)) ? text : QString();
}

void MacAppHelper::openAddress(const char* key)
{
    const QString address = openableAddress(key);
    // An empty address, or a helper made without a workspace, opens nothing.
    if (!address.isEmpty() && m_workspace)
        m_workspace->openURL(QUrl(address));
}

void MacAppHelper::feedbackDown()
{
    MVReportCtlMgr::sharedMgr()->showFeedBackWindow();
}

void MacAppHelper::rateDown()
{
    openAddress(kStorePageKey);
}

void MacAppHelper::websiteDown()
{
    openAddress(kWebSiteKey);
}

void MacAppHelper::helpClicked()
{
    // Help opens the same web site address as websiteDown.
    openAddress(kWebSiteKey);
}

void MacAppHelper::setWindowTitleToProductName(QWidget* window)
{
    if (window)
        window->setWindowTitle(GlobalFun::getProductName());
}
