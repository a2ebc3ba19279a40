/*
 * Builds the preview control bar in one row, from left to right: play/pause, a stretching progress
 * slider, the time label, snapshot, full screen, then mute, the volume slider and full volume. All
 * the widgets are children of the bar and are handed out through getters so the preview controller
 * can wire them up; the bar keeps no state and makes no connections itself.
 */
#include "PlayCtlBarView.h"

#include "MVImageButton.h"
#include "ProgressSliderView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace {

// Matches the preview controller's full volume, so the slider's top equals the player's maximum
// and the slider starts out at full.
constexpr int kFullVolume = 128;

} // namespace

PlayCtlBarView::PlayCtlBarView(QWidget* parent)
    : MyStyledView(parent)
{
    setObjectName(QStringLiteral("playCtlView"));
    setBackgroundColor(QColor::fromRgbF(0.2, 0.2, 0.2, 0.8));
    setFixedHeight(40);

    // Each button gets an object name, a normal and an alternate image, and a tooltip; the mute
    // and full-volume buttons pass the same image twice.
    auto button = [this](const char* name, const char* image, const char* alternate, const QString& tip) {
        auto* b = new MVImageButton(this);
        b->setObjectName(QLatin1String(name));
        b->setImages(QLatin1String(image), QLatin1String(alternate));
        b->setToolTip(tip);
        return b;
    };
    m_btnPlayPause = button("btnPlayPause", "PlayNormal", "PlayHigh", tr("Play/Pause"));
    m_btnSnapShot = button("btnSnapShot", "SnapShotNormal", "SnapShotHigh", tr("Take Snapshot"));
    m_btnFullscreen =
        button("btnFullscreen", "EnterFullScreenNormal", "EnterFullScreenHigh", tr("Enter Full Screen Mode"));
    m_btnVolumeMin = button("btnVolumeMin", "VolumeMin", "VolumeMin", tr("Mute"));
    m_btnVolumeMax = button("btnVolumeMax", "VolumeMax", "VolumeMax", tr("Full Volume"));

    m_prgPlay = new ProgressSliderView(this);
    m_prgPlay->setObjectName(QStringLiteral("prgPlay"));
    m_prgPlay->setMinimumWidth(80);
    m_prgPlay->setFixedHeight(26);

    m_lblCurTime = new QLabel(this);
    m_lblCurTime->setObjectName(QStringLiteral("lblCurTime"));
    m_lblCurTime->setTextFormat(Qt::PlainText);
    // The label is made wide enough for a full hours:minutes:seconds pair plus 4 pixels, so the
    // row keeps its width as the digits change.
    m_lblCurTime->setMinimumWidth(
        m_lblCurTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00/00:00:00")) + 4);
    QPalette light = m_lblCurTime->palette();
    light.setColor(QPalette::WindowText, QColor(0xe8, 0xea, 0xee));
    m_lblCurTime->setPalette(light);

    m_slideVolume = new QSlider(Qt::Horizontal, this);
    m_slideVolume->setObjectName(QStringLiteral("slideVolume"));
    m_slideVolume->setRange(0, kFullVolume);
    m_slideVolume->setValue(kFullVolume);
    m_slideVolume->setFixedWidth(70);
    // NoFocus means clicking or dragging the volume slider leaves keyboard focus where it was.
    m_slideVolume->setFocusPolicy(Qt::NoFocus);
    m_slideVolume->setToolTip(tr("Volume"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->setSpacing(6);
    layout->addWidget(m_btnPlayPause);
    // The stretch factor of 1 makes the progress slider the only widget that grows with the bar.
    layout->addWidget(m_prgPlay, 1);
    layout->addWidget(m_lblCurTime);
    layout->addWidget(m_btnSnapShot);
    layout->addWidget(m_btnFullscreen);
    layout->addSpacing(4);
    layout->addWidget(m_btnVolumeMin);
    layout->addWidget(m_slideVolume);
    layout->addWidget(m_btnVolumeMax);
}
