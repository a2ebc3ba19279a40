#pragma once

#include "MenuCommandRules.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

class ConvertWndCtl;
class MacAppHelper;
class MainWndController;
class QAction;
class QDialog;
class MVPathLabel;
class QMenu;
class QMenuBar;
class TCRWndController;

// The menus and their commands. One place keeps every action's enabled state
// right whenever the list, the selection or a sheet changes, so a shortcut of
// a disabled command does nothing.
class AppController : public QObject {
    Q_OBJECT
public:
    AppController(MainWndController* wndCtlMain, MacAppHelper* helper, QObject* parent = nullptr);

    // Fills the main window's menu bar.
    void buildMenus(QMenuBar* bar);
    QAction* action(MenuCommand command) const { return m_actions.value(int(command)); }

    void aboutDown();
    // Converts the whole list in the queue window, shown as a sheet.
    void convertDown();
    ConvertWndCtl* convertWindow() const { return wndCtlConvert; }
    // Opens the edit sheet on the selected item.
    void trimDown();
    TCRWndController* tcrWindow() const { return wndCtlTCR; }

    // Readies the folder a conversion writes into: the stored one when it is
    // a writable folder, else the default, which is then created and shown
    // in the label (when given); the stored choice is kept.
    static void checkOutputFolder(const char* key, MVPathLabel* label);
    // Recomputes every action's enabled state.
    void validateMenuItems();

Q_SIGNALS:
    void quitRequested();
    void preferencesRequested();
    // The queue window was made (on the first convert command).
    void convertWindowCreated(ConvertWndCtl* window);
    // The edit sheet was made (on the first trim command).
    void tcrWindowCreated(TCRWndController* window);

private:
    QAction* addAction(QMenu* menu, MenuCommand command, const QString& title, const QString& objectName,
                       const QKeySequence& shortcut = {});
    void leaveFullScreenForCommand();

    MainWndController* wndCtlMain;
    MacAppHelper* m_helper;
    QHash<int, QAction*> m_actions;
    QPointer<QDialog> wndCtlAbout;
    ConvertWndCtl* wndCtlConvert = nullptr; // a child of the main window
    TCRWndController* wndCtlTCR = nullptr;   // a child of the main window
};
