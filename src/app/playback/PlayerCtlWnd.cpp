/*
 * Builds and runs the borderless window of controls that floats over the full-screen picture. The
 * constructor makes a fixed-size tool window that takes no focus. A background view fills the
 * whole window, and a vertical layout stacks two rows: the centred previous, play/pause and next
 * buttons, then the time label, slider, second time label and full-screen button. placeOnScreen
 * and setShown position the window and show or hide it. Key, enter and leave events are not
 * handled here; they are turned into signals for the owner to act on.
 */
#include "PlayerCtlWnd.h"

#include "ColorBkgView.h"
#include "MVImageButton.h"
#include "ProgressSliderView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The size of the background picture, so it is drawn unstretched.
constexpr QSize kWindowSize(560, 84);
// Pixels left between the window's bottom edge and the bottom of the screen; used by
// placeOnScreen.
constexpr int kBottomGap = 10;

// Makes a centred, light-coloured time label whose 64-pixel minimum width keeps it from shrinking
// when its text is short or cleared.
QLabel* timeLabel(const char* name, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a time string is shown as written and is never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setMinimumWidth(64);
    label->setAlignment(Qt::AlignCenter);
    // palette() returns a copy, so the changed copy has to be set back on the label.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xea, 0xee));
    label->setPalette(palette);
    return label;
}

// The two images are handed to the button as its normal and alternate pictures.
MVImageButton* imageButton(const char* name, const QString& image, const QString& alternate, QWidget* parent)
{
    auto* button = new MVImageButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setImages(image, alternate);
    return button;
}

} // namespace

// The tool, frameless and stays-on-top flags, together with no focus, showing without activating
// and NoFocus below, keep the keyboard off this window.
PlayerCtlWnd::PlayerCtlWnd(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setObjectName(QStringLiteral("playerCtlWnd"));
    // Parts of the window that the background leaves transparent let the picture show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(kWindowSize);

    m_background = new ColorBkgView(this);
    // The background is placed by geometry and is not in any layout. As the first child created,
    // it is stacked under every control made after it.
    m_background->setGeometry(rect());

    m_btnPrev = imageButton("btnPrevFull", QStringLiteral("PrevNormal"), QStringLiteral("PrevHigh"), this);
    m_btnPlayPause = imageButton("btnPlayPauseFull", QStringLiteral("PlayNormal"), QStringLiteral("PlayHigh"), this);
    m_btnNext = imageButton("btnNextFull", QStringLiteral("NextNormal"), QStringLiteral("NextHigh"), this);
    // The window exists only in full screen, so this button starts with the exit images and the
    // exit tool tip.
    m_btnFullscreen = imageButton("btnFullscreenFull", QStringLiteral("ExitFullScreenNormal"),
                                  QStringLiteral("ExitFullScreenHigh"), this);
    m_btnFullscreen->setToolTip(tr("Exit Full Screen Mode"));
    m_prgPlay = new ProgressSliderView(this);
    m_prgPlay->setObjectName(QStringLiteral("prgPlayFull"));
    m_prgPlay->setFixedHeight(26);
    m_lblCurTime = timeLabel("lblCurTimeFull", this);
    m_lblCurTimeLeft = timeLabel("lblCurTimeLeftFull", this);

    // The stretches on both sides keep the three buttons centred in the row.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(18);
    buttons->addStretch(1);
    buttons->addWidget(m_btnPrev);
    buttons->addWidget(m_btnPlayPause);
    buttons->addWidget(m_btnNext);
    buttons->addStretch(1);
    auto* bar = new QHBoxLayout;
    bar->setSpacing(6);
    bar->addWidget(m_lblCurTime);
    // Stretch 1 gives the slider all the width the labels and the button leave free.
    bar->addWidget(m_prgPlay, 1);
    bar->addWidget(m_lblCurTimeLeft);
    bar->addWidget(m_btnFullscreen);
    // Passing this makes the vertical layout the window's own layout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 8, 16, 8);
    layout->setSpacing(4);
    layout->addLayout(buttons);
    layout->addLayout(bar);
}

// A null screen leaves the window where it is. Example: a screen at (0, 0) sized 1920×1080 and a
// 560×84 window give x = 0 + 1360 × 0.5 = 680 and y = 1080 − 10 − 84 = 986.
void PlayerCtlWnd::placeOnScreen(QScreen* screen)
{
    if (!screen)
        return;
    const QRect area = screen->geometry();
    // Adding area.x() and area.y() places the window correctly on a screen that does not start at
    // the origin; int() truncates a half pixel.
    move(area.x() + int((area.width() - width()) * 0.5), area.y() + area.height() - kBottomGap - height());
}

void PlayerCtlWnd::setShown(bool shown)
{
    setWindowOpacity(shown ? 1.0 : 0.0);
    // Without a compositor opacity does nothing: hide the window as well.
    setVisible(shown);
    // Raising only when shown lifts the controls back above the full-screen picture.
    if (shown)
        raise();
}

// Esc is consumed and turned into escapePressed. Every other key goes to the base class.
void PlayerCtlWnd::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PlayerCtlWnd::enterEvent(QEnterEvent* event)
{
    // Emitted before the base handler runs; leaveEvent does the same with false.
    Q_EMIT pointerInside(true);
    QWidget::enterEvent(event);
}

void PlayerCtlWnd::leaveEvent(QEvent* event)
{
    Q_EMIT pointerInside(false);
    QWidget::leaveEvent(event);
}
