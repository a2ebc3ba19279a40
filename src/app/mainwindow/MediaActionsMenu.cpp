/*
 * Builds a row's actions menu and the tool button that pops it up. Each menu item calls the
 * matching callback from Actions. The play item's text is read again from isPlaying just before
 * each showing, so it says Pause while the preview plays.
 */
#include "MediaActionsMenu.h"

#include <QMenu>
#include <QToolButton>

MediaActionsMenu::MediaActionsMenu(QWidget* window, Actions actions)
    : QObject(window)
    , m_actions(std::move(actions))
{
    // Wraps a callback as a slot that does nothing when the callback is empty, so any member of
    // Actions may be left unset.
    const auto run = [](const std::function<void()>& action) {
        return [action] {
            if (action)
                action();
        };
    };
    m_menu = new QMenu(window);
    m_menu->setObjectName(QStringLiteral("_menuActions"));
    m_playItem = m_menu->addAction(QString());
    m_playItem->setObjectName(QStringLiteral("_menuPlayItem"));
    connect(m_playItem, &QAction::triggered, this, run(m_actions.playPause));
    connect(m_menu, &QMenu::aboutToShow, this, &MediaActionsMenu::updatePlayItem);
    // Sets the label once here, so the item has text even before the menu is first shown.
    updatePlayItem();
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Format Settings…")), &QAction::triggered, this, run(m_actions.settings));
    connect(m_menu->addAction(tr("Rename")), &QAction::triggered, this, run(m_actions.rename));
    connect(m_menu->addAction(tr("Show in Folder")), &QAction::triggered, this, run(m_actions.reveal));
    m_menu->addSeparator();
    connect(m_menu->addAction(tr("Delete")), &QAction::triggered, this, run(m_actions.remove));

    m_button = new QToolButton;
    m_button->setObjectName(QStringLiteral("_btnActions"));
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(tr("Actions"));
    m_button->setAutoRaise(true);
}

void MediaActionsMenu::popUpAtButton()
{
    // The menu opens at the button's bottom-left corner, mapped to screen coordinates.
    m_menu->popup(m_button->mapToGlobal(QPoint(0, m_button->height())));
}

void MediaActionsMenu::updatePlayItem()
{
    // A missing isPlaying callback counts as not playing, so the item then reads Play.
    const bool playing = m_actions.isPlaying && m_actions.isPlaying();
    m_playItem->setText(playing ? QStringLiteral("⏸Pause") : QStringLiteral("▶️Play"));
}
