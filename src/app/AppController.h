#pragma once

#include "MenuCommandRules.h"

#include <QHash>
#include <QKeySequence>
#include <QObject>
#include <QPointer>

class MacAppHelper;
class MainWndController;
class QAction;
class QDialog;
class QMenu;
class QMenuBar;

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
    // Recomputes every action's enabled state.
    void validateMenuItems();

Q_SIGNALS:
    void quitRequested();
    void preferencesRequested();

private:
    QAction* addAction(QMenu* menu, MenuCommand command, const QString& title, const QString& objectName,
                       const QKeySequence& shortcut = {});

    MainWndController* wndCtlMain;
    MacAppHelper* m_helper;
    QHash<int, QAction*> m_actions;
    QPointer<QDialog> wndCtlAbout;
};
