/*
 * Switches the main window's preview into full screen and back, and hides the floating controls
 * and the pointer after a pause. fullscreenDown toggles: it leaves when the player box is in full
 * screen, and otherwise enters, but only while a preview runs. Entering makes the main window
 * transparent, puts the box on a screen, syncs the full-screen slider and shows the controls. A
 * single-shot timer restarted on each pointer move hides the controls and the pointer when it
 * fires. m_isInFullscreenMode gates the move handling, and m_cursorHidden keeps the
 * override-cursor pushes and pops paired.
 */
#include "PreviewFullScreenCtl.h"

#include "MVImageButton.h"
#include "MainPreviewCtl.h"
#include "PlayCtlBarView.h"
#include "PlayerBoxView.h"
#include "PlayerCtlWnd.h"
#include "ProgressSliderView.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QWidget>

Q_DECLARE_LOGGING_CATEGORY(lcPreview)

namespace {

// Milliseconds after the last pointer move before the controls and the pointer hide.
constexpr int kHideControlsMs = 3300;

// The tool tips keep the preview's translation context.
QString previewText(const char* text)
{
    return QCoreApplication::translate("MainPreviewCtl", text);
}

} // namespace

PreviewFullScreenCtl::PreviewFullScreenCtl(MainPreviewCtl* preview, QWidget* window)
    : m_preview(preview)
    , m_window(window)
{
    // Single shot, so each stop-and-start in mouseMovedOnPlayerView measures the pause from the
    // latest move.
    m_timerDeactive.setSingleShot(true);
    m_timerDeactive.setInterval(kHideControlsMs);
    connect(&m_timerDeactive, &QTimer::timeout, this, &PreviewFullScreenCtl::deactiveFired);

    PlayerCtlWnd* controls = m_preview->playerCtlWnd();
    connect(controls->btnFullscreenFull(), &QAbstractButton::clicked, this, &PreviewFullScreenCtl::fullscreenDown);
    connect(controls, &PlayerCtlWnd::escapePressed, this, &PreviewFullScreenCtl::escKeyDown);
    // The controls do not hide from under the pointer; leaving them counts
    // as a move.
    connect(controls, &PlayerCtlWnd::pointerInside, this, [this](bool inside) {
        if (inside)
            m_timerDeactive.stop();
        else
            mouseMovedOnPlayerView();
    });
}

void PreviewFullScreenCtl::fullscreenDown()
{
    // Whether to leave is decided by the box's own state, not the flag. After leaving, the main
    // window is activated so it gets the keyboard back.
    if (m_preview->boxPlayer()->isInFullScreenMode()) {
        leaveFullscreen();
        m_window->activateWindow();
        return;
    }
    // With no running preview a press does nothing.
    if (!m_preview->isRunning())
        return;
    PlayerCtlWnd* controls = m_preview->playerCtlWnd();
    MVImageButton* btnFullscreen = m_preview->playCtlView()->btnFullscreen();
    m_isInFullscreenMode = true;
    // A window that reports no screen falls back to the primary screen.
    QScreen* screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    // The hidden main window is how the commands know of the full-screen
    // preview.
    m_window->setWindowOpacity(0.0);
    m_preview->boxPlayer()->enterFullScreenMode(screen);
    // setSliders skips the full-screen slider outside full screen, so its value is copied from the
    // bar's slider here.
    controls->prgPlayFull()->setDCurValue(m_preview->playCtlView()->prgPlay()->dCurValue());
    m_preview->refreshSliderWithTime();
    // Placed before it is shown, so it appears at its spot.
    controls->placeOnScreen(screen);
    controls->setShown(true);
    btnFullscreen->setImages(QStringLiteral("ExitFullScreenNormal"), QStringLiteral("ExitFullScreenHigh"));
    btnFullscreen->setToolTip(previewText("Exit Full Screen Mode"));
    Q_EMIT fullscreenChanged();
}

void PreviewFullScreenCtl::windowClosing()
{
    // Not activated: the window is on its way out. Its opacity is back, so
    // it shows whole when it is shown again.
    if (m_preview->boxPlayer()->isInFullScreenMode())
        leaveFullscreen();
}

void PreviewFullScreenCtl::leaveFullscreen()
{
    MVImageButton* btnFullscreen = m_preview->playCtlView()->btnFullscreen();
    // The flag is cleared first, so a move arriving during the steps below is ignored.
    m_isInFullscreenMode = false;
    m_preview->boxPlayer()->exitFullScreenMode();
    m_window->setWindowOpacity(1.0);
    // Stopping the timer keeps a pending timeout from hiding anything after the exit.
    m_timerDeactive.stop();
    m_preview->playerCtlWnd()->setShown(false);
    // The pointer is brought back even if it was hidden when the exit came.
    hideCursor(false);
    btnFullscreen->setImages(QStringLiteral("EnterFullScreenNormal"), QStringLiteral("EnterFullScreenHigh"));
    btnFullscreen->setToolTip(previewText("Enter Full Screen Mode"));
    Q_EMIT fullscreenChanged();
}

void PreviewFullScreenCtl::showFullControlView(bool show)
{
    m_preview->playerCtlWnd()->setShown(show);
    // The pointer hides only when the controls hide while in full screen; showing them brings it
    // back.
    hideCursor(!show && m_isInFullscreenMode);
}

void PreviewFullScreenCtl::hideCursor(bool hide)
{
    // setOverrideCursor pushes onto a stack and restoreOverrideCursor pops it. Without this guard,
    // two hides in a row would push twice, and a single restore would leave the pointer blank.
    if (hide == m_cursorHidden)
        return;
    m_cursorHidden = hide;
    if (hide)
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void PreviewFullScreenCtl::deactiveFired()
{
    qCDebug(lcPreview) << "timer fired...";
    showFullControlView(false);
}

void PreviewFullScreenCtl::mouseMovedOnPlayerView()
{
    // Moves outside full screen change nothing.
    if (!m_isInFullscreenMode)
        return;
    m_timerDeactive.stop();
    showFullControlView(true);
    // The countdown restarts only while playing; when paused, the controls stay up.
    if (m_preview->isPlaying())
        m_timerDeactive.start();
}

void PreviewFullScreenCtl::mouseDoubleClickedOnPlayerView()
{
    qCDebug(lcPreview) << "double clicked...";
    // A double-click toggles exactly as the full-screen button does.
    fullscreenDown();
}

void PreviewFullScreenCtl::escKeyDown()
{
    // Esc can only leave full screen, never enter it.
    if (m_preview->boxPlayer()->isInFullScreenMode())
        fullscreenDown();
}
