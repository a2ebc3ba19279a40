/*
 * Paints each queue row and turns clicks on its two buttons into signals. Every rectangle is
 * computed by static functions from the row's own rectangle, so paint and the hit test in
 * editorEvent agree on where the buttons lie. Paint takes everything from the model's roles, and
 * draws the bar, percentage and buttons only when ControlsVisibleRole is true. A press on a button
 * records the row and part, which paint shows as the pressed image. A release over the same part
 * of the same row updates the model's row state, then emits the matching signal.
 */
#include "MVConvertItemCell.h"

#include "ConvertQueueModel.h"
#include "GlobalRes.h"
#include "PaintCache.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kButtonWidth = 25;
constexpr int kButtonHeight = 26;
constexpr int kBarHeight = 15;

} // namespace

MVConvertItemCell::MVConvertItemCell(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

QRect MVConvertItemCell::thumbnailRect(const QRect& row)
{
    return {row.left() + 8, row.top() + 6, 64, 48};
}

QRect MVConvertItemCell::cancelButtonRect(const QRect& row)
{
    // Right-aligned, 8 pixels in from the row's right edge and 17 below its top. The pause button
    // sits 5 pixels to its left, since it is moved by the button width plus 5.
    return {row.right() - 8 - kButtonWidth, row.top() + 17, kButtonWidth, kButtonHeight};
}

QRect MVConvertItemCell::pauseButtonRect(const QRect& row)
{
    return cancelButtonRect(row).translated(-(kButtonWidth + 5), 0);
}

namespace {
int contentLeft(const QRect& row)
{
    return row.left() + 80;
}
int contentWidth(const QRect& row)
{
    // The text column runs from 80 pixels past the row's left to 10 before the pause button. For a
    // row from 0 to 399: cancel left is 399-8-25=366, pause left is 336, and the width is
    // 336-10-80=246. A too-narrow row gives 0, not a negative width.
    return std::max(0, MVConvertItemCell::pauseButtonRect(row).left() - 10 - contentLeft(row));
}
} // namespace

QRect MVConvertItemCell::titleRect(const QRect& row)
{
    // Title, bar and info lines stack at 4, 23 and 40 pixels below the row's top, all over the
    // same column.
    return {contentLeft(row), row.top() + 4, contentWidth(row), 17};
}

QRect MVConvertItemCell::barRect(const QRect& row)
{
    return {contentLeft(row), row.top() + 23, contentWidth(row), kBarHeight};
}

QRect MVConvertItemCell::infoRect(const QRect& row)
{
    return {contentLeft(row), row.top() + 40, contentWidth(row), 17};
}

MVConvertItemCell::Part MVConvertItemCell::partAt(const QRect& row, const QPoint& point)
{
    // Pause is tested first. The two rectangles are 5 pixels apart, so the order does not change
    // the answer.
    if (pauseButtonRect(row).contains(point))
        return Part::Pause;
    if (cancelButtonRect(row).contains(point))
        return Part::Cancel;
    return Part::None;
}

QSize MVConvertItemCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The row is at least 400 pixels wide, so a narrow view scrolls instead of squeezing the fixed
    // layout. The height is always kRowHeight.
    return {std::max(option.rect.width(), 400), kRowHeight};
}

void MVConvertItemCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect row = option.rect;
    // save and restore keep this row's font, pen and opacity changes out of the next row's paint.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (index.row() % 2)
        painter->fillRect(row, option.palette.alternateBase());

    // Pictures come scaled and converted from the cache: a paint only
    // copies them.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QImage thumb = index.data(Qt::DecorationRole).value<QImage>();
    if (!thumb.isNull()) {
        const QRect box = thumbnailRect(row);
        // The thumbnail fits the 64x48 box and keeps its shape: 1920x1080 becomes 64x36, centred
        // in the box.
        const QSize size = thumb.size().scaled(box.size(), Qt::KeepAspectRatio);
        painter->drawPixmap(box.center() - QPoint(size.width() / 2, size.height() / 2),
                            PaintCache::scaledPicture(thumb, size, ratio));
    }

    painter->setPen(option.palette.color(QPalette::Text));
    QFont titleFont = option.font;
    titleFont.setBold(true);
    painter->setFont(titleFont);
    const QRect title = titleRect(row);
    painter->drawText(title, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideMiddle, title.width()));
    painter->setFont(option.font);
    const QRect info = infoRect(row);
    painter->drawText(info, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      painter->fontMetrics().elidedText(index.data(ConvertQueueModel::StateTextRole).toString(),
                                                        Qt::ElideRight, info.width()));

    // Finished rows, failed rows and rows whose cancel was clicked show only the title and state.
    // editorEvent ignores their button areas too.
    if (index.data(ConvertQueueModel::ControlsVisibleRole).toBool()) {
        const QRect bar = barRect(row);
        painter->drawPixmap(bar.topLeft(),
                            PaintCache::threePartBar(GlobalRes::interfaceImage(QStringLiteral("PrgBkgLeftCapImgKey")),
                                                     GlobalRes::interfaceImage(QStringLiteral("PrgBkgMiddleCapImgKey")),
                                                     GlobalRes::interfaceImage(QStringLiteral("PrgBkgRightCapImgKey")),
                                                     bar.size(), ratio));
        const int progress = index.data(ConvertQueueModel::ProgressRole).toInt();
        painter->setOpacity(0.8);
        // The fill width is the bar width times progress, in integer division: 246 pixels at 42%
        // gives 103 pixels. It is drawn at 80% opacity over the full background bar.
        painter->drawPixmap(
            bar.topLeft(),
            PaintCache::threePartBar(GlobalRes::interfaceImage(QStringLiteral("PrgAboveLeftCapImgKey")),
                                     GlobalRes::interfaceImage(QStringLiteral("PrgAboveMiddleCapImgKey")),
                                     GlobalRes::interfaceImage(QStringLiteral("PrgAboveRightCapImgKey")),
                                     QSize(bar.width() * progress / 100, bar.height()), ratio));
        painter->setOpacity(1.0);
        painter->drawText(info, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          index.data(ConvertQueueModel::PercentTextRole).toString());

        const bool pressedHere = m_pressedIndex == index;
        // Each key is the role's base name plus a suffix. "PrgPause" becomes "PrgPauseImageKey",
        // or "PrgPauseImageDownKey" while the left button is held on this row's pause button.
        const QString pauseKey = index.data(ConvertQueueModel::PauseImageRole).toString()
            + (pressedHere && m_pressed == Part::Pause ? QStringLiteral("ImageDownKey") : QStringLiteral("ImageKey"));
        const QString cancelKey = pressedHere && m_pressed == Part::Cancel ? QStringLiteral("PrgCanceledImageDownKey")
                                                                          : QStringLiteral("PrgCanceledImageKey");
        const std::pair<QRect, QString> buttons[] = {{pauseButtonRect(row), pauseKey},
                                                     {cancelButtonRect(row), cancelKey}};
        for (const auto& [rect, key] : buttons)
            painter->drawPixmap(rect.topLeft(),
                                PaintCache::scaledPicture(GlobalRes::interfaceImage(key), rect.size(), ratio));
    }
    painter->restore();
}

bool MVConvertItemCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonRelease
        && event->type() != QEvent::MouseButtonDblClick && event->type() != QEvent::MouseMove)
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool controls = index.data(ConvertQueueModel::ControlsVisibleRole).toBool();
    // With the controls hidden every point is Part::None, so a press there is left to the view.
    const Part part = controls ? partAt(option.rect, mouse->position().toPoint()) : Part::None;
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    auto repaint = [&] {
        if (view)
            view->viewport()->update(option.rect);
    };

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // A double click is treated as a press, so quick repeated clicks still each form a press
        // and release handled here.
        if (mouse->button() != Qt::LeftButton || part == Part::None)
            return false;
        m_pressedIndex = index;
        m_pressed = part;
        repaint();
        return true;
    case QEvent::MouseMove:
        // Moves are swallowed while a button is held, so the view does not act on a drag that
        // starts on it.
        return m_pressed != Part::None;
    case QEvent::MouseButtonRelease: {
        if (m_pressed == Part::None || mouse->button() != Qt::LeftButton)
            return false;
        const Part pressed = m_pressed;
        // A release away from the pressed part or row sends no signal. The press is still cleared
        // and the row repainted, so the button no longer shows as down.
        const bool same = m_pressedIndex == index && part == pressed;
        m_pressed = Part::None;
        m_pressedIndex = QPersistentModelIndex();
        repaint();
        if (!same)
            return true;
        // The row state changes before the signal, so the handler and the next paint already see
        // the new image or hidden controls. With any other model only the signal is sent.
        auto* rows = qobject_cast<ConvertQueueModel*>(model);
        if (pressed == Part::Pause) {
            if (rows)
                rows->togglePauseImage(index.row());
            Q_EMIT togglePlayPauseDown(index);
        } else {
            if (rows)
                rows->hideControls(index.row());
            Q_EMIT cancelConvertDown(index);
        }
        return true;
    }
    default:
        return false;
    }
}
