#pragma once

#include <QPersistentModelIndex>
#include <QRect>
#include <QStyledItemDelegate>

class MVTableCellViewDelegate;

// Paints the rows of the media list and edits their output names: thumbnail
// with a watermark badge, the output name (editable in place), the edits
// summary below it, and at the right the output profile's icon as a button
// with the profile's name and parameters. Reads MediaListModel's roles; every
// text is drawn as plain text.
//
// A click on the format button (press and release on it) goes to
// actionDelegate. Renaming writes the name to the model at every change of
// the field; the model refuses names that cannot be file names, and the
// field does not take "/".
class MVTableCellView : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 72;
    // The narrowest the output name gets in a row of at least
    // kMinRowWidth; the profile column's widest and narrowest.
    static constexpr int kMinNameWidth = 160;
    static constexpr int kMinRowWidth = 280;
    static constexpr int kFmtColumnWidth = 180;
    static constexpr int kMinFmtColumnWidth = 100;

    explicit MVTableCellView(QObject* parent = nullptr);

    MVTableCellViewDelegate* actionDelegate() const { return m_actionDelegate; }
    void setActionDelegate(MVTableCellViewDelegate* delegate) { m_actionDelegate = delegate; }

    // Where each part of a row goes (view coordinates of the row's rect). The
    // name keeps kMinNameWidth first: in narrow rows the profile column
    // narrows, then the thumbnail and then the profile's texts are left out
    // (their rectangles are empty).
    struct Layout {
        QRect thumbnail;
        QRect waterMark;
        QRect name;
        QRect summary;
        QRect fmtButton;
        QRect fmtTitle;
        QRect fmtDesc;
    };
    static Layout layoutForRect(const QRect& row);

    // What a row shows, read from the model's roles.
    struct Texts {
        QString name;
        QString fmtTitle;
        QString fmtDesc;
        QString summary;
        bool waterMark = false;
    };
    static Texts textsForIndex(const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void fmtBtnDown(const QModelIndex& index);

    MVTableCellViewDelegate* m_actionDelegate = nullptr;
    QPersistentModelIndex m_pressedFmtBtn;
};
