#include "AlertPresenter.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>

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
    if (!buttons.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(buttons.first()));
    QObject::connect(box, &QMessageBox::finished, box, [box, buttons, answer](int) {
        if (answer)
            answer(int(buttons.indexOf(box->clickedButton())));
    });
    box->open();
}
