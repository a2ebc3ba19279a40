#include "VLTimeEditView.h"

#include "AlertPresenter.h"
#include "GlobalFun.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// A whole field as a C-locale number: "1,5" or "7.5s" are not numbers, and
// neither are "inf", "nan" or "1e400"; all of those read as 0.
double fieldNumber(const QLineEdit* field)
{
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator); // "1,500" is not 1500
    bool ok = false;
    const double value = c.toDouble(field->text().trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

QRect pixelRect(const QRectF& r)
{
    const int left = int(std::lround(r.left()));
    const int top = int(std::lround(r.top()));
    return QRect(left, top, int(std::lround(r.right())) - left, int(std::lround(r.bottom())) - top);
}

} // namespace

VLTimeEditView::VLTimeEditView(QWidget* parent)
    : QWidget(parent)
    , _lblHour(makeField("lblHour"))
    , _lblMinite(makeField("lblMinite"))
    , _lblSecond(makeField("lblSecond"))
{
    layoutFields();
}

VLTimeEditView::~VLTimeEditView()
{
    // The fields outlive this part of the object while QWidget deletes its
    // children; a focus change then must not reach a half-destroyed view.
    for (QLineEdit* field : {_lblHour, _lblMinite, _lblSecond})
        field->removeEventFilter(this);
}

QLineEdit* VLTimeEditView::makeField(const char* name)
{
    auto* field = new QLineEdit(this);
    field->setObjectName(QString::fromLatin1(name));
    field->setFont(GlobalFun::systemFontWithPixelSize(10));
    field->setAlignment(Qt::AlignCenter);
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, field] { textDidChange(field); });
    return field;
}

std::array<QRectF, 3> VLTimeEditView::fieldFrames(QSizeF size)
{
    const double w = std::max(0.0, (size.width() - 40.0) / 3);
    const double h = std::max(0.0, size.height() - 4.0);
    // 2 from the bottom edge, and as tall as the view less 4: 2 from the top too.
    return {QRectF(10.0, 2.0, w, h), QRectF(w + 20.0, 2.0, w, h), QRectF(2 * w + 30.0, 2.0, w, h)};
}

std::array<QPointF, 2> VLTimeEditView::colonPoints(QSizeF size)
{
    const auto frames = fieldFrames(size);
    const double bottom = size.height() - 3.0;
    return {QPointF(frames[0].right() + 5.0, bottom), QPointF(frames[1].right() + 4.0, bottom)};
}

void VLTimeEditView::layoutFields()
{
    const auto frames = fieldFrames(size());
    _lblHour->setGeometry(pixelRect(frames[0]));
    _lblMinite->setGeometry(pixelRect(frames[1]));
    _lblSecond->setGeometry(pixelRect(frames[2]));
}

void VLTimeEditView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutFields();
}

void VLTimeEditView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const double descent = QFontMetricsF(font()).descent();
    for (const QPointF& p : colonPoints(size()))
        painter.drawText(QPointF(p.x(), p.y() - descent), QStringLiteral(":"));
}

void VLTimeEditView::flushWithSeconds(double seconds)
{
    int h = 0, m = 0, s = 0;
    GlobalFun::getHourMiniteSecondWithTime(&h, &m, &s, seconds);
    _lblHour->setText(QString::asprintf("%02d", h));
    _lblMinite->setText(QString::asprintf("%02d", m));
    _lblSecond->setText(QString::asprintf("%02d", s));
    bTextChanged = false;
    if (!m_editField)
        lastEnterValue = secondsValue(); // what an edit starting now starts from
}

double VLTimeEditView::secondsValue() const
{
    const double total = fieldNumber(_lblHour) * 3600.0 + fieldNumber(_lblMinite) * 60.0 + fieldNumber(_lblSecond);
    if (std::isnan(total)) // huge parts of opposite signs
        return 0.0;
    return std::clamp(total, double(INT_MIN), double(INT_MAX));
}

void VLTimeEditView::setEditable(bool editable)
{
    for (QLineEdit* field : {_lblHour, _lblMinite, _lblSecond}) {
        field->setReadOnly(!editable);
        field->setFrame(editable);
        field->setAutoFillBackground(false);
        if (editable) {
            field->setPalette(QPalette()); // the inherited one again
        } else {
            QPalette palette = field->palette();
            palette.setBrush(QPalette::Base, Qt::transparent);
            field->setPalette(palette);
        }
    }
}

bool VLTimeEditView::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field || field->parent() != this)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        beginEditing();
        break;
    case QEvent::FocusOut: {
        // Another window (the alert itself among them) or a context menu
        // taking the focus leaves the edit running.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (field != m_editField || m_refusing || reason == Qt::ActiveWindowFocusReason
            || reason == Qt::PopupFocusReason)
            break;
        // A field going out of sight (its window closing) gets no alert: a
        // refused time is put back quietly.
        textShouldEndEditing(!field->isVisible());
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && field == m_editField && !m_refusing
            && !textShouldEndEditing())
            return true; // a refused Return does not reach the window's default button
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void VLTimeEditView::beginEditing()
{
    if (m_editField)
        return; // back in the field after a refusal: the same edit goes on
    bTextChanged = false;
    lastEnterValue = secondsValue();
}

void VLTimeEditView::textDidChange(QLineEdit* field)
{
    if (!m_editField) {
        // The first keystroke starts the edit; lastEnterValue already holds
        // the time shown before it.
        m_editField = field;
    }
    bTextChanged = true;
}

bool VLTimeEditView::textShouldEndEditing(bool quietly)
{
    const double seconds = secondsValue();
    if (!_delegate || !_delegate->VLTimeEditViewIsValid(this, seconds)) {
        if (!quietly) {
            refuseEditing();
            return false;
        }
        m_editField = nullptr;
        flushWithSeconds(lastEnterValue);
        return false;
    }
    m_editField = nullptr;
    const bool changed = bTextChanged;
    bTextChanged = false;
    lastEnterValue = seconds;
    if (changed)
        _delegate->VLTimeEditViewDidChangeValue(this, seconds);
    return true;
}

void VLTimeEditView::refuseEditing()
{
    m_refusing = true;
    QPointer<VLTimeEditView> self(this);
    auto answer = [self](int) {
        if (self)
            self->endRefusal();
    };
    if (!m_alerts) {
        answer(0);
        return;
    }
    AlertPresenter::Alert alert;
    alert.title = tr("The time entered is not valid.", "WrongTimeInput");
    alert.buttons = {tr("OK")};
    m_alerts->present(window(), alert, answer);
}

void VLTimeEditView::endRefusal()
{
    flushWithSeconds(lastEnterValue);
    // The edit goes on in its field; the guard stays up while the focus moves
    // back, so that leaving the field the alert came from does not ask again.
    if (m_editField)
        m_editField->setFocus(Qt::OtherFocusReason);
    m_refusing = false;
}
