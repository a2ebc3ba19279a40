/*
 * Runs the preferences window: one checkable toolbar item per pane and a stacked widget that holds
 * each pane's view once it has been loaded. Every change of pane goes through
 * selectControllerAtIndex, which asks the shown pane to commit only while the window is on screen.
 * showWindow restores the remembered pane and geometry on the first show. rememberState writes
 * both back to UserDefaults after each visible switch, each show and each accepted close.
 * closeEvent commits the shown pane unless the quitting check says the application is quitting.
 */
#include "MVPreferencesWindow.h"

#include "MVPreferencePane.h"
#include "UserDefaults.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolBar>

// With QtWarningMsg as the default, the debug and info lines of this category stay off unless
// logging rules enable them.
Q_LOGGING_CATEGORY(lcPreferences, "velmo.preferences", QtWarningMsg)

MVPreferencesWindow::MVPreferencesWindow(const QList<MVPreferencePane*>& panes, const QString& title, QWidget* parent)
    : QMainWindow(parent)
    , m_panes(panes)
    , m_toolbar(new QToolBar(this))
    , m_items(new QActionGroup(this))
    , m_stack(new QStackedWidget(this))
{
    setObjectName(QStringLiteral("preferencesWindow"));
    setWindowTitle(title);
    m_toolbar->setObjectName(QStringLiteral("preferencesToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // The toolbar is the only way between the panes: it can't be hidden.
    m_toolbar->toggleViewAction()->setVisible(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    addToolBar(Qt::TopToolBarArea, m_toolbar);
    m_items->setExclusive(true);
    // The index i is captured by value, so each item's lambda selects its own pane even though all
    // items share one slot.
    for (int i = 0; i < m_panes.size(); ++i) {
        MVPreferencePane* pane = m_panes[i];
        QAction* item = m_toolbar->addAction(pane->toolbarItemImage(), pane->toolbarItemLabel());
        item->setObjectName(pane->identifier());
        item->setCheckable(true);
        m_items->addAction(item);
        connect(item, &QAction::triggered, this, [this, i] { toolbarItemDidClick(i); });
    }
    setCentralWidget(m_stack);
    // The Close key sequence goes through QWidget::close, so it reaches closeEvent and the shown
    // pane is committed just as when the window's close button is used.
    auto* closeKey = new QShortcut(QKeySequence::Close, this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

MVPreferencePane* MVPreferencesWindow::selectedViewController() const
{
    return m_selected >= 0 ? m_panes[m_selected] : nullptr;
}

// Reselecting the pane already shown answers true without asking it to commit.
bool MVPreferencesWindow::selectControllerAtIndex(int index)
{
    if (index < 0 || index >= m_panes.size())
        return false;
    if (index == m_selected)
        return true;
    // Only a pane the user sees can hold edits: a window being built or
    // hidden switches without asking (a folder missing for the moment is
    // not dropped from the trusted list at every launch).
    if (isVisible() && m_selected >= 0 && !m_panes[m_selected]->commitEditing()) {
        // The exclusive group has already checked the clicked item, so the previous pane's item is
        // checked again to match the page that is still shown.
        checkSelectedItem();
        return false;
    }
    QWidget* view = m_panes[index]->view();
    // Each view is added to the stack once; the stack then holds it as a child, and later
    // selections only switch to it.
    if (m_stack->indexOf(view) < 0)
        m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    m_selected = index;
    checkSelectedItem();
    // While hidden (during the first showWindow), nothing is written here; showWindow remembers
    // the state itself after show().
    if (isVisible())
        rememberState();
    return true;
}

void MVPreferencesWindow::showWindow()
{
    // Only the first show picks a pane, so a later showWindow keeps the pane the user left.
    if (!m_shownOnce) {
        m_shownOnce = true;
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        const QString last = defaults.stringForKey(QLatin1String(kSelectedPaneKey));
        for (int i = 0; i < m_panes.size(); ++i) {
            if (m_panes[i]->identifier() == last) {
                selectControllerAtIndex(i);
                break;
            }
        }
        // When the remembered identifier matches no pane, or nothing was stored, the first pane is
        // shown.
        if (m_selected < 0)
            selectControllerAtIndex(0);
        const QByteArray geometry = defaults.objectForKey(QLatin1String(kWindowGeometryKey)).toByteArray();
        // An empty stored value or one restoreGeometry rejects leaves the window at its layout's
        // size hint.
        if (geometry.isEmpty() || !restoreGeometry(geometry))
            adjustSize();
    }
    show();
    raise();
    activateWindow();
    rememberState();
}

void MVPreferencesWindow::closeEvent(QCloseEvent* event)
{
    // A quit close skips the commit but still remembers the pane and geometry.
    const bool quitting = m_isQuitting && m_isQuitting();
    if (!quitting && m_selected >= 0 && !m_panes[m_selected]->commitEditing()) {
        event->ignore();
        return;
    }
    rememberState();
    event->accept();
}

void MVPreferencesWindow::toolbarItemDidClick(int index)
{
    selectControllerAtIndex(index);
}

// With m_selected at -1 every item ends unchecked.
void MVPreferencesWindow::checkSelectedItem()
{
    const QList<QAction*> items = m_items->actions();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i == m_selected);
}

void MVPreferencesWindow::rememberState()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    if (MVPreferencePane* pane = selectedViewController())
        defaults.setObject(QLatin1String(kSelectedPaneKey), pane->identifier());
    defaults.setObject(QLatin1String(kWindowGeometryKey), saveGeometry());
    defaults.synchronize();
}
