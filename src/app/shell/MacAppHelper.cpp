/*
 * Runs the application menu's commands and shows the product window at launch. Addresses are read
 * from user defaults and kept only when Workspace accepts them as openable. The product window is
 * shown either by a single-shot timer or by its own showRequested signal, whichever comes first.
 * While a sheet is up on the main window, showing waits for commandStateChanged and then retries.
 */
#include "MacAppHelper.h"

#include "GlobalFun.h"
#include "MVProductsWindowCtl.h"
#include "MVReportCtlMgr.h"
#include "MainWndController.h"
#include "UserDefaults.h"
#include "Workspace.h"
#include "ZEPSliderView.h"

#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

namespace {
QPointer<MacAppHelper> g_shared;
} // namespace

MacAppHelper::MacAppHelper(Workspace* workspace, QObject* parent)
    : QObject(parent)
    , m_workspace(workspace)
    , m_productsTimer(new QTimer(this))
{
    // g_shared is a QPointer, so sharedInstance() returns the latest helper and null once it is
    // destroyed.
    g_shared = this;
    m_productsTimer->setSingleShot(true);
    connect(m_productsTimer, &QTimer::timeout, this, &MacAppHelper::moreProductsDown);
}

MacAppHelper::~MacAppHelper() = default;

MacAppHelper* MacAppHelper::sharedInstance()
{
    return g_shared.data();
}

QString MacAppHelper::openableAddress(const char* key)
{
    const QString text = UserDefaults::standardUserDefaults().stringForKey(QLatin1String(key));
    // A rejected address becomes an empty string, which openAddress treats as nothing to open.
    return Workspace::isOpenableLink(QUrl(text)) ? text : QString();
}

void MacAppHelper::openAddress(const char* key)
{
    const QString address = openableAddress(key);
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

// Help opens the same web-site address as websiteDown.
void MacAppHelper::helpClicked()
{
    openAddress(kWebSiteKey);
}

void MacAppHelper::setWindowTitleToProductName(QWidget* window)
{
    if (window)
        window->setWindowTitle(GlobalFun::getProductName());
}

MVProductsWindowCtl* MacAppHelper::productsWindow() const
{
    return _recWndCtl;
}

MVProductsWindowCtl* MacAppHelper::makeProductsWindow()
{
    if (!_recWndCtl) {
        QWidget* parent = MainWndController::sharedMainWndController();
        // A set factory replaces the default construction. If it returns null, nothing is
        // connected and the next call tries again, as it does after the window is destroyed.
        _recWndCtl = m_productsFactory ? m_productsFactory(parent) : new MVProductsWindowCtl(m_workspace, parent);
        if (_recWndCtl)
            connect(_recWndCtl, &MVProductsWindowCtl::showRequested, this, &MacAppHelper::moreProductsDown);
    }
    return _recWndCtl;
}

void MacAppHelper::scheduleProductsAtLaunch(int delayMs)
{
    // When the window is not to appear at launch, neither the window nor the timer is made.
    if (!MVProductsWindowCtl::showAtLaunch())
        return;
    makeProductsWindow();
    m_productsTimer->start(delayMs);
}

void MacAppHelper::moreProductsDown()
{
    // Shown once at launch, whichever comes first: the delay or a changed list.
    m_productsTimer->stop();
    MVProductsWindowCtl* window = makeProductsWindow();
    if (!window)
        return;
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    MainWndController* main = MainWndController::sharedMainWndController();
    if (main && main->isSheetUp()) {
        // The flag keeps repeated calls during one sheet to a single connection.
        if (!m_productsWaiting) {
            m_productsWaiting = true;
            connect(main, &MainWndController::commandStateChanged, this, &MacAppHelper::showWaitingProducts);
        }
        return;
    }
    window->sliderView()->setScheduledTransition(true);
    window->open();
}

void MacAppHelper::showWaitingProducts()
{
    MainWndController* main = MainWndController::sharedMainWndController();
    // commandStateChanged also fires for other changes, so this returns until the sheet is gone.
    // Then it disconnects and retries, and may wait again if another sheet is up by then.
    if (!m_productsWaiting || (main && main->isSheetUp()))
        return;
    m_productsWaiting = false;
    if (main)
        disconnect(main, &MainWndController::commandStateChanged, this, &MacAppHelper::showWaitingProducts);
    moreProductsDown();
}
