#pragma once

#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

// Paints a row of the conversion queue (thumbnail, output name, progress bar,
// state, percentage, pause or resume and cancel buttons) and turns clicks on
// its two buttons into signals. The rows come from ConvertQueueModel.
class MVConvertItemCell : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit MVConvertItemCell(QObject* parent = nullptr);

    static constexpr int kRowHeight = 60;
    // The least row width that leaves the name kMinTitleWidth.
    static constexpr int kMinTitleWidth = 160;
    static constexpr int kMinRowWidth = kMinTitleWidth + 154;

    // Where the parts of a row lie, for a row of the given rectangle.
    static QRect thumbnailRect(const QRect& row);
    static QRect titleRect(const QRect& row);
    static QRect barRect(const QRect& row);
    static QRect infoRect(const QRect& row);
    static QRect pauseButtonRect(const QRect& row);
    static QRect cancelButtonRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    // A click on the row's pause or resume button; its image has changed.
    void togglePlayPauseDown(const QModelIndex& index);
    // A click on the row's cancel button; its controls are hidden.
    void cancelConvertDown(const QModelIndex& index);

private:
    enum class Part { None, Pause, Cancel };
    static Part partAt(const QRect& row, const QPoint& point);

    QPersistentModelIndex m_pressedIndex;
    Part m_pressed = Part::None;
};
