/*
 * Creates the preview's widgets on the given window and keeps pointers to them and to the
 * sub-widgets of the control bar and the full-screen window in public fields. Most controls come
 * in pairs, one in the bar and one in full screen. Each method applies a state change to both
 * members of a pair in one loop over an initializer list, except where the full-screen copy is
 * updated only in full screen.
 */
#include "PreviewControls.h"

#include "GlobalFun.h"
#include "MVImageButton.h"
#include "MyStyledView.h"
#include "PlayCtlBarView.h"
#include "PlayerBoxView.h"
#include "PlayerCtlWnd.h"
#include "ProgressSliderView.h"

#include <QLabel>

#include <initializer_list>

PreviewControls::PreviewControls(QWidget* window)
{
    boxPlayer = new PlayerBoxView(window);
    boxPlayer->setObjectName(QStringLiteral("boxPlayer"));
    // Made without a parent and handed to the box here; showStopped hands it to the box again.
    playerStopedView = new MyStyledView;
    playerStopedView->setObjectName(QStringLiteral("playerStopedView"));
    playerStopedView->setBackgroundColor(QColor(0xd3, 0xd3, 0xd3));
    boxPlayer->setContentView(playerStopedView);

    playerCtlWnd = new PlayerCtlWnd(window);
    // The full-screen controls start hidden.
    playerCtlWnd->setShown(false);
    prgPlayFull = playerCtlWnd->prgPlayFull();
    btnPlayPauseFull = playerCtlWnd->btnPlayPauseFull();
    lblCurTimeFull = playerCtlWnd->lblCurTimeFull();
    lblCurTimeLeftFull = playerCtlWnd->lblCurTimeLeftFull();

    playCtlView = new PlayCtlBarView(window);
    btnPlayPause = playCtlView->btnPlayPause();
    prgPlay = playCtlView->prgPlay();
    lblCurTime = playCtlView->lblCurTime();
    btnSnapShot = playCtlView->btnSnapShot();
    btnFullscreen = playCtlView->btnFullscreen();
    slideVolume = playCtlView->slideVolume();
    // Both sliders get the same x offset and start at 0.
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull}) {
        slider->setSliderXOffset(15.0);
        slider->setDCurValue(0);
    }
}

void PreviewControls::setSliderDelegate(SliderViewDelegate* delegate)
{
    // Both sliders get the same delegate, including null.
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull})
        slider->setDelegate(delegate);
}

void PreviewControls::showStopped()
{
    boxPlayer->setContentView(playerStopedView);
}

void PreviewControls::showPlaying(bool playing)
{
    // Each play button of the pair gets the same pair of images.
    for (MVImageButton* button : {btnPlayPause, btnPlayPauseFull}) {
        if (playing)
            button->setImages(QStringLiteral("PauseNormal"), QStringLiteral("PauseHigh"));
        else
            button->setImages(QStringLiteral("PlayNormal"), QStringLiteral("PlayHigh"));
    }
}

void PreviewControls::startSliders(double length)
{
    // Example: a length of 90 gives each slider the range 0 to 90, enabled, with the knob at 0.
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull}) {
        slider->setEnabled(true);
        slider->setDMinValue(0);
        slider->setDLength(length);
        slider->setDCurValue(0);
    }
}

void PreviewControls::stopSliders()
{
    // The bar's label is cleared whether or not full screen is on.
    lblCurTime->clear();
    // The full-screen texts go with their slider, which goes back to 0.
    lblCurTimeFull->clear();
    lblCurTimeLeftFull->clear();
    // The value goes back to 0 before the slider is disabled.
    for (ProgressSliderView* slider : {prgPlay, prgPlayFull}) {
        slider->setDCurValue(0);
        slider->setEnabled(false);
    }
}

// The bar slider follows every call. The full-screen slider is skipped outside full screen, so
// PreviewFullScreenCtl copies the bar's value into it when entering full screen.
void PreviewControls::setSliders(double value, bool fullScreen)
{
    prgPlay->setDCurValue(value);
    if (fullScreen)
        prgPlayFull->setDCurValue(value);
}

// Both times go through getTimeStringBySecond. The bar joins them with a slash, while the
// full-screen labels take them apart; the label named "Left" gets the total text.
void PreviewControls::showTime(double current, double total, bool fullScreen)
{
    const QString currentText = GlobalFun::getTimeStringBySecond(current);
    const QString totalText = GlobalFun::getTimeStringBySecond(total);
    lblCurTime->setText(QStringLiteral("%1/%2").arg(currentText, totalText));
    if (fullScreen) {
        lblCurTimeFull->setText(currentText);
        lblCurTimeLeftFull->setText(totalText);
    }
}

void PreviewControls::setListHasItems(bool hasItems)
{
    // Snapshot and volume are left as they are.
    btnPlayPause->setEnabled(hasItems);
    btnFullscreen->setEnabled(hasItems);
}
