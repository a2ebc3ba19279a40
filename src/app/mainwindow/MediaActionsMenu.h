#pragma once

#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

// The actions of a row of the main window's list (play or pause, format
// settings, rename, show in folder, delete): the menu that a right click
// and the row's actions button pop up, and that button. The play item says
// pause while the preview plays.
class MediaActionsMenu : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> playPause;
        std::function<void()> settings;
        std::function<void()> rename;
        std::function<void()> reveal;
        std::function<void()> remove;
        std::function<bool()> isPlaying;
    };
    // The menu is a child of the window; the button goes where the list
    // puts it.
    MediaActionsMenu(QWidget* window, Actions actions);

    QMenu* menu() const { return m_menu; }
    QToolButton* button() const { return m_button; }
    // Pops the menu up under the actions button.
    void popUpAtButton();

private:
    void updatePlayItem();

    Actions m_actions;
    QMenu* m_menu = nullptr;
    QAction* m_playItem = nullptr;
    QToolButton* m_button = nullptr;
};
