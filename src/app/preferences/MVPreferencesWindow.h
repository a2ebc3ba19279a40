#pragma once

#include <QList>
#include <QMainWindow>

#include <functional>

class MVPreferencePane;
class QActionGroup;
class QStackedWidget;
class QToolBar;

// The preferences window: one checkable toolbar item per pane over the shown
// pane's view. Built once and kept hidden until showWindow; the panes stay
// with their owner (the window only holds their views).
class MVPreferencesWindow : public QMainWindow {
    Q_OBJECT
public:
    // Settings of the window itself: the identifier of the last pane shown
    // and the window's geometry.
    static constexpr const char* kSelectedPaneKey = "MVPreferencesSelectedPaneKey";
    static constexpr const char* kWindowGeometryKey = "MVPreferencesWindowGeometryKey";

    MVPreferencesWindow(const QList<MVPreferencePane*>& panes, const QString& title, QWidget* parent = nullptr);

    const QList<MVPreferencePane*>& viewControllers() const { return m_panes; }
    // -1 before the first selection.
    int indexOfSelectedController() const { return m_selected; }
    MVPreferencePane* selectedViewController() const;

    // Shows the pane at the index, loading its view on first use. An index
    // outside the list is ignored; while the window is on screen the shown
    // pane commits first and a refusal keeps it. Answers whether the pane at
    // the index is now shown.
    bool selectControllerAtIndex(int index);

    // Shows the window and brings it to the front; the first time, with the
    // pane and the geometry it had when last seen.
    void showWindow();

    // Whether the application is quitting. Qt closes every window on quit;
    // such a close commits nothing, so edits that were never confirmed by
    // closing the window or switching panes are not stored.
    void setQuittingCheck(std::function<bool()> isQuitting) { m_isQuitting = std::move(isQuitting); }

    QToolBar* toolbar() const { return m_toolbar; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void toolbarItemDidClick(int index);
    void checkSelectedItem();
    void rememberState();

    QList<MVPreferencePane*> m_panes;
    QToolBar* m_toolbar;
    QActionGroup* m_items;
    QStackedWidget* m_stack;
    std::function<bool()> m_isQuitting;
    int m_selected = -1;
    bool m_shownOnce = false;
};
