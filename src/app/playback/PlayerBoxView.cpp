#include "PlayerBoxView.h"

#include "P_PlayerViewAction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

PlayerBoxView::PlayerBoxView(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stage = new QWidget(this);
    m_stage->setObjectName(QStringLiteral("playerStage"));
    m_stage->setMouseTracking(true);
    m_stage->setFocusPolicy(Qt::StrongFocus);
    m_stage->setAutoFillBackground(true);
    QPalette black = m_stage->palette();
    black.setColor(QPalette::Window, Qt::black);
    m_stage->setPalette(black);
    m_stage->installEventFilter(this);
    m_stack = new QStackedLayout(m_stage);
    m_stack->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stage);

    m_fullScreenWnd = new QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint);
    m_fullScreenWnd->setObjectName(QStringLiteral("playerFullScreenWnd"));
    m_fullScreenWnd->setMouseTracking(true);
    m_fullScreenWnd->installEventFilter(this);
    auto* fullLayout = new QVBoxLayout(m_fullScreenWnd);
    fullLayout->setContentsMargins(0, 0, 0, 0);
}

PlayerBoxView::~PlayerBoxView()
{
    // A window of its own, no child of the box; it takes the stage along
    // when it holds it.
    delete m_fullScreenWnd;
}

QWidget* PlayerBoxView::contentView() const
{
    return m_stack->currentWidget();
}

void PlayerBoxView::setContentView(QWidget* view)
{
    if (!view || view == contentView())
        return;
    // Moves over content the stage has to hear of; views that report them
    // themselves take them first.
    view->setMouseTracking(true);
    if (m_stack->indexOf(view) < 0)
        m_stack->addWidget(view);
    const bool hadFocus = m_stage->isAncestorOf(QApplication::focusWidget());
    m_stack->setCurrentWidget(view);
    if (m_fullScreen || hadFocus)
        focusContent();
}

void PlayerBoxView::focusContent()
{
    QWidget* content = contentView();
    if (content && content->focusPolicy() != Qt::NoFocus)
        content->setFocus(Qt::OtherFocusReason);
    else
        m_stage->setFocus(Qt::OtherFocusReason);
}

void PlayerBoxView::enterFullScreenMode(QScreen* screen)
{
    if (m_fullScreen)
        return;
    m_fullScreen = true;
    m_fullScreenWnd->layout()->addWidget(m_stage);
    m_fullScreenWnd->setWindowTitle(window()->windowTitle());
    if (screen) {
        m_fullScreenWnd->setScreen(screen);
        m_fullScreenWnd->setGeometry(screen->geometry());
    }
    m_fullScreenWnd->showFullScreen();
    m_fullScreenWnd->raise();
    m_fullScreenWnd->activateWindow();
    focusContent();
    update();
}

void PlayerBoxView::exitFullScreenMode()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    const bool hadFocus = m_fullScreenWnd->isAncestorOf(QApplication::focusWidget());
    layout()->addWidget(m_stage);
    m_stage->show();
    m_fullScreenWnd->hide();
    if (hadFocus)
        focusContent();
}

bool PlayerBoxView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched != m_stage && watched != m_fullScreenWnd) || !m_delegate)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // The window manager's close (Alt+F4) on the full-screen window
        // leaves full screen the way Esc does, so nothing stays hidden. The
        // close itself goes through: refusing it would also refuse the close
        // of every window that quitting the application asks for, and the
        // application would not quit.
        if (watched == m_fullScreenWnd && m_fullScreen) {
            m_delegate->escKeyDown();
            event->accept();
            return true;
        }
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            m_delegate->escKeyDown();
            return true;
        }
        if (key == Qt::Key_Space) {
            m_delegate->spaceKeyDown();
            return true;
        }
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_delegate->mouseDoubleClickedOnPlayerView();
            return true;
        }
        break;
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton) {
            m_delegate->mouseMovedOnPlayerViewEvent(nullptr, static_cast<QMouseEvent*>(event));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PlayerBoxView::paintEvent(QPaintEvent* /*event*/)
{
    // Only seen while the stage is away on its own screen.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
}
