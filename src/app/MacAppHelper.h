#pragma once

#include <QObject>
#include <QString>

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

private:
    void openAddress(const char* key);
    Workspace* m_workspace;
};
