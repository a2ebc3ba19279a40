#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class MVProductsWindowCtl;
class QTimer;
class QWidget;
class Workspace;

// The application menu's commands: feedback, the web site, help and the
// store page. The addresses are settings, empty by default; a command whose
// address is empty or not https does nothing (and its menu item is disabled).
class MacAppHelper : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kWebSiteKey = "WebSiteAddressKey";
    static constexpr const char* kStorePageKey = "StorePageAddressKey";
    static constexpr const char* kAboutPageKey = "AboutPageAddressKey";

    explicit MacAppHelper(Workspace* workspace, QObject* parent = nullptr);
    ~MacAppHelper() override;

    // The last one made, none before.
    static MacAppHelper* sharedInstance();

    void feedbackDown();
    void rateDown();
    void websiteDown();
    void helpClicked();
    void setWindowTitleToProductName(QWidget* window);

    // The address under a key, when it is one the program may open.
    static QString openableAddress(const char* key);

    // The product window: made at most once, as a sheet of the main window.
    static constexpr int kProductsDelayMs = 2200;
    using ProductsWindowFactory = std::function<MVProductsWindowCtl*(QWidget* sheetParent)>;
    void setProductsWindowFactory(ProductsWindowFactory factory) { m_productsFactory = std::move(factory); }
    // At launch: when the product window is to be shown at launch, makes it
    // now (it asks for a newer list) and shows it delayMs later.
    void scheduleProductsAtLaunch(int delayMs = kProductsDelayMs);
    // Shows the product window with its timed transitions. Shown already, it
    // only comes to the front; while another sheet is up on the main window,
    // it follows when that one has gone.
    void moreProductsDown();
    MVProductsWindowCtl* productsWindow() const;
    QTimer* productsLaunchTimer() const { return m_productsTimer; }

private:
    void openAddress(const char* key);
    MVProductsWindowCtl* makeProductsWindow();
    void showWaitingProducts();

    Workspace* m_workspace;
    QPointer<MVProductsWindowCtl> _recWndCtl;
    ProductsWindowFactory m_productsFactory;
    QTimer* m_productsTimer;
    bool m_productsWaiting = false;
};
