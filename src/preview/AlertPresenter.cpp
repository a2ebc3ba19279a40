#include "AlertPresenter.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <memory>

namespace {

// The screen an alert on parent appears on.
QRect availableArea(QWidget* parent)
{
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// An alert whose message is too long for a message box on this screen: the
// title stands above the message, which scrolls in a box of its own, so the
// window and its buttons stay on the screen.
void presentScrolling(QWidget* parent, const AlertPresenter::Alert& alert, const AlertPresenter::Answer& answer,
                      const QRect& area)
{
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->setWindowTitle(alert.title);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(alert.title, dialog);
    title->setTextFormat(Qt::PlainText);
    title->setWordWrap(true);
    layout->addWidget(title);
    auto* text = new QPlainTextEdit(dialog);
    text->setObjectName(QStringLiteral("alertText"));
    text->setReadOnly(true);
    text->setPlainText(alert.details.isEmpty() ? alert.text : alert.text + QStringLiteral("\n\n") + alert.details);
    layout->addWidget(text, 1);
    auto* box = new QDialogButtonBox(dialog);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i)
        buttons << box->addButton(alert.buttons[i], i == 0 ? QDialogButtonBox::AcceptRole : QDialogButtonBox::RejectRole);
    if (!buttons.isEmpty()) {
        if (auto* first = qobject_cast<QPushButton*>(buttons.first()))
            first->setDefault(true);
    }
    layout->addWidget(box);
    // The button pressed; -1 when the window is closed without one.
    auto pressed = std::make_shared<int>(-1);
    QObject::connect(box, &QDialogButtonBox::clicked, dialog, [dialog, buttons, pressed](QAbstractButton* clicked) {
        *pressed = int(buttons.indexOf(clicked));
        dialog->done(*pressed == 0 ? QDialog::Accepted : QDialog::Rejected);
    });
    QObject::connect(dialog, &QDialog::finished, dialog, [pressed, answer](int) {
        if (answer)
            answer(*pressed);
    });
    // Two thirds of the screen at most, leaving room for the window's frame.
    dialog->resize(std::min(area.width() * 2 / 3, std::max(480, dialog->sizeHint().width())),
                   std::min(area.height() * 2 / 3, dialog->sizeHint().height()));
    dialog->setMaximumHeight(area.height() * 3 / 4);
    dialog->open();
}

} // namespace

QString AlertPresenter::listedItems(const QStringList& lines)
{
    if (!listCut(lines))
        return lines.join(QLatin1Char('\n'));
    const qsizetype more = lines.size() - kListedItems;
    return QStringList(lines.mid(0, kListedItems)).join(QLatin1Char('\n')) + QLatin1Char('\n')
        + QCoreApplication::translate("AlertPresenter", "…and %n more (the log lists them all)", nullptr, int(more));
}

QString MessageBoxAlertPresenter::bodyText(const Alert& alert)
{
    if (alert.text.isEmpty())
        return alert.title;
    if (alert.title.isEmpty())
        return alert.text;
    return alert.title + QStringLiteral("\n\n") + alert.text;
}

void MessageBoxAlertPresenter::present(QWidget* parent, const Alert& alert, Answer answer)
{
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(alert.title);
    // The title and the message, as plain text: file names may hold markup.
    // Both go into the body, since window titles are easy to miss or absent
    // on some desktops.
    box->setText(bodyText(alert));
    if (!alert.details.isEmpty())
        box->setDetailedText(alert.details);
    QList<QAbstractButton*> buttons;
    for (int i = 0; i < alert.buttons.size(); ++i)
        buttons << box->addButton(alert.buttons[i], i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    // A long message would make the box taller than the screen, its buttons
    // out of reach: it then scrolls inside a window that fits.
    const QRect area = availableArea(parent);
    if (area.isValid() && box->sizeHint().height() > area.height() * 2 / 3) {
        delete box;
        presentScrolling(parent, alert, answer, area);
        return;
    }
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer](int) {
        if (answer)
            answer(int(buttons.indexOf(box->clickedButton())));
    });
    box->open();
}
