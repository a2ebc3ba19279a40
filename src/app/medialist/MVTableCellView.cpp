/*
 * Paints each media row and edits its output name. A paint draws the cached card background, works
 * out the row's layout from its rectangle and reads texts and pictures from the model's roles. It
 * then draws pictures and elided texts in those rectangles. The same layoutForRect serves
 * painting, editor placement and hit-testing, so the name field and the clickable format button
 * land exactly where they are drawn. The editor commits on every keystroke. editorEvent pairs a
 * press and a release on the format button through a persistent index and reports the click to the
 * action delegate.
 */
#include "MVTableCellView.h"

#include "MVTableCellViewDelegate.h"
#include "MVTableRowView.h"
#include "MediaListModel.h"
#include "PaintCache.h"

#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QRegularExpressionValidator>

#include <algorithm>

namespace {

QFont fontOf(const QFont& base, int pixelSize, bool bold)
{
    QFont font = base;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The picture scaled to fit the rectangle, centred; never enlarged beyond
// the rectangle.
QRect fitted(const QSize& picture, const QRect& box)
{
    // Example: a 160 by 90 picture in a 96 by 56 box scales to 96 by 54 and sits 1 pixel down.
    if (picture.isEmpty())
        return {};
    const QSize size = picture.scaled(box.size(), Qt::KeepAspectRatio);
    return QRect(box.x() + (box.width() - size.width()) / 2, box.y() + (box.height() - size.height()) / 2,
                 size.width(), size.height());
}

// Pictures come scaled and converted from the cache: a paint only copies
// them.
void drawPicture(QPainter* painter, const QImage& image, const QRect& box)
{
    // With no picture, a grey rounded placeholder is drawn. The 0.5 inset keeps its 1-pixel edge
    // on pixel centres.
    if (image.isNull()) {
        painter->setPen(QColor(190, 190, 190));
        painter->setBrush(QColor(210, 210, 210));
        painter->drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        return;
    }
    const QRect place = fitted(image.size(), box);
    // The picture comes at the placed size times the device pixel ratio, so it stays sharp on
    // high-density screens.
    painter->drawPixmap(place.topLeft(),
                        PaintCache::scaledPicture(image, place.size(), painter->device()->devicePixelRatioF()));
}

// The row's card, plain or selected, drawn once per size and colour.
void drawRowBackground(QPainter* painter, const QRect& row, const QColor& base, bool selected)
{
    const qreal ratio = painter->device()->devicePixelRatioF();
    // The key holds everything that changes the card's look: size, pixel ratio, colour and
    // selection. Rows alike in all of these share one pixmap.
    const QString key = QStringLiteral("rowcard:%1x%2@%3:%4:%5")
                            .arg(row.width())
                            .arg(row.height())
                            .arg(ratio)
                            .arg(base.rgba())
                            .arg(selected);
    QPixmap card;
    if (!QPixmapCache::find(key, &card)) {
        // The pixmap is sized in device pixels, and setting its ratio makes it draw at the row's
        // logical size.
        card = QPixmap((QSizeF(row.size()) * ratio).toSize());
        card.setDevicePixelRatio(ratio);
        card.fill(Qt::transparent);
        QPainter p(&card);
        // The card is drawn at the pixmap's origin rather than at the row's position, which is
        // what lets every row of that size reuse it.
        MVTableRowView::drawBackgroundInRect(&p, QRectF(QPointF(0, 0), QSizeF(row.size())), base);
        if (selected)
            MVTableRowView::drawSelectionInRect(&p, QRectF(QPointF(0, 0), QSizeF(row.size())));
        p.end();
        // The cache may evict the card at any time; the next paint then simply draws it again.
        QPixmapCache::insert(key, card);
    }
    painter->drawPixmap(row.topLeft(), card);
}

// Each line of a text elided on its own, so that a long line never pushes
// the next one out of sight.
QString elidedLines(const QString& text, const QFontMetrics& metrics, int width)
{
    // Example: "a\nb" becomes two lines, each cut to the width separately.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

MVTableCellView::MVTableCellView(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

MVTableCellView::Layout MVTableCellView::layoutForRect(const QRect& row)
{
    // The name and the summary under it come first: the profile column
    // narrows, then the thumbnail goes, then the profile's texts go (its
    // button stays, it opens the format sheet).
    constexpr int kMargin = 12;
    constexpr int kThumbWidth = 96;
    constexpr int kThumbGap = 13;
    constexpr int kButton = 44;
    // The window's actions button stands 28 left of the format button.
    constexpr int kActionsGap = 28 + 8;
    const int x = row.x();
    const int y = row.y();
    const int h = row.height();
    const int width = row.width();
    // The width left for the name once the margins, the thumbnail if kept, the format button and
    // the actions gap are taken out.
    auto nameRoom = [&](bool thumbnail, int column) {
        const int left = kMargin + (thumbnail ? kThumbWidth + kThumbGap : 0);
        const int right = kMargin + (column > 0 ? column + 8 : 0) + kButton + kActionsGap;
        return width - left - right;
    };
    bool thumbnail = true;
    int column = kFmtColumnWidth;
    // The first pass keeps the thumbnail. If the profile column would then fall below its minimum,
    // the second pass drops the thumbnail. If both passes fail, the loop leaves no thumbnail and
    // no column. Example: at width 480 with a thumbnail, the name room is 480 - 121 - 92 = 267,
    // and the column would be min(180, 267 - 168) = 99, which is too narrow. Without the thumbnail
    // it is min(180, 376 - 168) = 180, so the row drops its thumbnail.
    for (const bool withThumbnail : {true, false}) {
        thumbnail = withThumbnail;
        column = std::min(kFmtColumnWidth, nameRoom(thumbnail, 0) - 8 - kMinNameWidth);
        if (column >= kMinFmtColumnWidth)
            break;
        column = 0;
    }

    Layout l;
    if (thumbnail) {
        // The 8-pixel inset at top and bottom gives a 56-pixel thumbnail in a 72-pixel row.
        l.thumbnail = QRect(x + kMargin, y + 8, kThumbWidth, h - 16);
        // The badge is tucked into the thumbnail's bottom-right corner.
        l.waterMark = QRect(l.thumbnail.right() - 25, l.thumbnail.bottom() - 15, 24, 14);
    }
    const int right = x + width - kMargin;
    if (column > 0) {
        l.fmtTitle = QRect(right - column, y + 10, column, 18);
        l.fmtDesc = QRect(right - column, y + 30, column, h - 38);
        // The button stands 8 left of the profile column and is centred vertically: 14 from the
        // top in a 72-pixel row.
        l.fmtButton = QRect(l.fmtTitle.x() - 8 - kButton, y + (h - kButton) / 2, kButton, kButton);
    } else {
        l.fmtButton = QRect(right - kButton, y + (h - kButton) / 2, kButton, kButton);
    }
    const int nameX = x + kMargin + (thumbnail ? kThumbWidth + kThumbGap : 0);
    // The name stops kActionsGap short of the button, leaving room for the window's actions
    // button. It is clamped at 0 for rows too narrow to hold it.
    const int nameWidth = std::max(0, l.fmtButton.x() - kActionsGap - nameX);
    l.name = QRect(nameX, y + 8, nameWidth, 24);
    l.summary = QRect(nameX, y + 34, nameWidth, h - 40);
    return l;
}

MVTableCellView::Texts MVTableCellView::textsForIndex(const QModelIndex& index)
{
    Texts t;
    // A role the model does not supply yields an empty string or false.
    t.name = index.data(Qt::DisplayRole).toString();
    t.fmtTitle = index.data(MediaListModel::FmtTitleRole).toString();
    t.fmtDesc = index.data(MediaListModel::FmtDescRole).toString();
    t.summary = index.data(MediaListModel::SummaryRole).toString();
    t.waterMark = index.data(MediaListModel::WaterMarkRole).toBool();
    return t;
}

void MVTableCellView::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    painter->save();
    const bool selected = option.state & QStyle::State_Selected;
    // The background goes first; everything else is drawn on top of it.
    drawRowBackground(painter, option.rect, option.palette.base().color(), selected);

    const Layout l = layoutForRect(option.rect);
    const Texts texts = textsForIndex(index);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The thumbnail is drawn only when the layout kept it, while the format button is always
    // drawn.
    if (!l.thumbnail.isEmpty())
        drawPicture(painter, index.data(MediaListModel::PictureRole).value<QImage>(), l.thumbnail);
    drawPicture(painter, index.data(MediaListModel::FmtImageRole).value<QImage>(), l.fmtButton);

    // The badge needs both the role and a kept thumbnail; without the thumbnail its rectangle is
    // empty.
    if (texts.waterMark && !l.waterMark.isEmpty()) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 0, 0, 150));
        painter->drawRoundedRect(QRectF(l.waterMark), 3, 3);
        painter->setPen(Qt::white);
        painter->setFont(fontOf(option.font, 9, true));
        painter->drawText(l.waterMark, Qt::AlignCenter, QStringLiteral("WM"));
    }

    const QColor strong = selected ? QColor(Qt::white) : option.palette.text().color();
    const QColor soft = selected ? QColor(235, 240, 250) : QColor(100, 100, 100);
    // QPainter::drawText never reads markup: names and metadata stay literal.
    const QFont nameFont = fontOf(option.font, 14, true);
    painter->setFont(nameFont);
    painter->setPen(strong);
    painter->drawText(l.name, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(nameFont).elidedText(texts.name, Qt::ElideMiddle, l.name.width()));

    const QFont small = fontOf(option.font, 11, false);
    painter->setFont(small);
    painter->setPen(soft);
    painter->drawText(l.summary, Qt::AlignLeft | Qt::AlignTop,
                      elidedLines(texts.summary, QFontMetrics(small), l.summary.width()));
    // fmtDesc and fmtTitle are empty whenever the layout dropped the profile column.
    if (!l.fmtDesc.isEmpty())
        painter->drawText(l.fmtDesc, Qt::AlignLeft | Qt::AlignTop,
                          elidedLines(texts.fmtDesc, QFontMetrics(small), l.fmtDesc.width()));
    if (l.fmtTitle.isEmpty()) {
        // This early return restores the painter too, so save and restore stay balanced on both
        // paths.
        painter->restore();
        return;
    }

    const QFont titleFont = fontOf(option.font, 12, true);
    painter->setFont(titleFont);
    painter->setPen(strong);
    painter->drawText(l.fmtTitle, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      QFontMetrics(titleFont).elidedText(texts.fmtTitle, Qt::ElideRight, l.fmtTitle.width()));
    painter->restore();
}

QSize MVTableCellView::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // Only the height matters here: the view decides the row's width.
    return {480, kRowHeight};
}

QWidget* MVTableCellView::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                       const QModelIndex&) const
{
    auto* editor = new QLineEdit(parent);
    editor->setObjectName(QStringLiteral("nameField"));
    editor->setFont(fontOf(option.font, 14, true));
    // A slash would put the output outside its folder; the model refuses it
    // too, this only keeps it from being typed.
    editor->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^/\\x{0}]*")), editor));
    // Every change is the item's new name at once (an empty field changes
    // nothing: the model refuses it).
    connect(editor, &QLineEdit::textEdited, this, [this, editor] {
        // createEditor is const, hence the cast. commitData makes the view call setModelData with
        // the field's current text.
        Q_EMIT const_cast<MVTableCellView*>(this)->commitData(editor);
    });
    return editor;
}

void MVTableCellView::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* field = qobject_cast<QLineEdit*>(editor);
    if (!field)
        return;
    // Committing at every change comes back here through dataChanged; leave
    // the field (and its cursor) alone when it already says the same.
    const QString name = index.data(Qt::EditRole).toString();
    // setText would move the cursor to the end, so it runs only when the texts differ.
    if (field->text() != name)
        field->setText(name);
}

void MVTableCellView::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    // Editors that are not line edits are ignored.
    if (auto* field = qobject_cast<QLineEdit*>(editor))
        model->setData(index, field->text(), Qt::EditRole);
}

void MVTableCellView::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                           const QModelIndex&) const
{
    // The field covers exactly the name's rectangle, whatever width the row has.
    editor->setGeometry(layoutForRect(option.rect).name);
}

bool MVTableCellView::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Only the left button counts, tested against the button's rectangle recomputed from this
        // row's option.
        const bool onButton = mouse->button() == Qt::LeftButton &&
                              layoutForRect(option.rect).fmtButton.contains(mouse->position().toPoint());
        if (event->type() == QEvent::MouseButtonPress) {
            // Not consumed: the press still selects the row.
            m_pressedFmtBtn = onButton ? QPersistentModelIndex(index) : QPersistentModelIndex();
        } else {
            // The release counts only when the press was on the same row's button. Example: a
            // press on row 2's button followed by a release on row 3's button reports nothing. If
            // the pressed row has been removed, its persistent index is invalid.
            const bool clicked = onButton && m_pressedFmtBtn.isValid() && m_pressedFmtBtn == index;
            // Cleared on every release, so a later release cannot match a stale press.
            m_pressedFmtBtn = QPersistentModelIndex();
            if (clicked) {
                fmtBtnDown(index);
                // The release is consumed so the base class does not act on it as well.
                return true;
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

void MVTableCellView::fmtBtnDown(const QModelIndex& index)
{
    // Without an action delegate the click is dropped.
    if (m_actionDelegate)
        m_actionDelegate->mvTableCellViewDidClickFmtBtn(this, index);
}
