/*
 * Builds the feedback form and hands its three fields to the manager's asynchronous submit. Send
 * stays enabled only while the manager judges the fields complete and no result has closed the
 * exchange. The manager's callback ends in showResult, which sets m_done once the feedback was
 * sent or saved and so locks the form for good. When it could be neither sent nor saved, the form
 * opens again for another try.
 */
#include "MVFeedbackDialog.h"

#include "ReportFeedbackManager.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

MVFeedbackDialog::MVFeedbackDialog(ReportFeedbackManager* manager, QWidget* parent)
    : QDialog(parent)
    , m_manager(manager)
    , m_name(new QLineEdit(this))
    , m_email(new QLineEdit(this))
    , m_message(new QPlainTextEdit(this))
    , m_status(new QLabel(this))
{
    setWindowTitle(tr("Send Feedback"));
    m_name->setObjectName(QStringLiteral("nameEdit"));
    m_email->setObjectName(QStringLiteral("emailEdit"));
    m_message->setObjectName(QStringLiteral("messageEdit"));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    // The status may name a file path: always plain text.
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // These flags only change the labels; whether Send is enabled is decided separately by the
    // manager's isComplete.
    const bool nameRequired = manager->requireUserName() == ReportFeedbackManager::RequirementRequired;
    const bool emailRequired = manager->requireUserEmail() == ReportFeedbackManager::RequirementRequired;
    auto* form = new QFormLayout;
    form->addRow(nameRequired ? tr("Name (required):") : tr("Name:"), m_name);
    form->addRow(emailRequired ? tr("E-mail (required):") : tr("E-mail:"), m_email);
    form->addRow(tr("Message:"), m_message);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_send = buttons->addButton(tr("Send"), QDialogButtonBox::AcceptRole);
    m_send->setObjectName(QStringLiteral("sendButton"));
    m_send->setDefault(true);
    connect(m_send, &QPushButton::clicked, this, &MVFeedbackDialog::send);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(tr("Tell us what you think of the application or what went wrong."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(m_status);
    layout->addWidget(buttons);

    connect(m_name, &QLineEdit::textChanged, this, &MVFeedbackDialog::updateSendButton);
    connect(m_email, &QLineEdit::textChanged, this, &MVFeedbackDialog::updateSendButton);
    connect(m_message, &QPlainTextEdit::textChanged, this, &MVFeedbackDialog::updateSendButton);
    // Sets Send for the empty form before any edit has fired textChanged.
    updateSendButton();
}

void MVFeedbackDialog::updateSendButton()
{
    // m_done keeps Send off after a send or save, whatever the fields hold.
    m_send->setEnabled(!m_done && m_manager->isComplete({m_name->text(), m_email->text(), m_message->toPlainText()}));
}

void MVFeedbackDialog::setFormEnabled(bool enabled)
{
    m_name->setEnabled(enabled);
    m_email->setEnabled(enabled);
    // The message is made read-only rather than disabled, so its text can still be selected and
    // scrolled while locked.
    m_message->setReadOnly(!enabled);
    // Turning the form on also turns Send on regardless of completeness; showResult follows this
    // with updateSendButton to narrow it again.
    m_send->setEnabled(enabled);
}

void MVFeedbackDialog::send()
{
    // Send is off while a submission is pending, after one finished, or while the form is
    // incomplete; a call to send() then submits nothing.
    if (!m_send->isEnabled())
        return;
    setFormEnabled(false);
    m_status->setText(tr("Sending…"));
    // The manager opens this dialog with WA_DeleteOnClose, so it may be gone before the callback
    // runs; the QPointer is then null and the result is dropped.
    QPointer<MVFeedbackDialog> self(this);
    m_manager->submit({m_name->text(), m_email->text(), m_message->toPlainText()},
                      [self](bool sent, const QString& savedPath, const QString& error) {
                          if (self)
                              self->showResult(sent, savedPath, error);
                      });
}

void MVFeedbackDialog::showResult(bool sent, const QString& savedPath, const QString& error)
{
    // Sent, or not sent but saved, both finish the exchange. Only when savedPath is empty as well
    // does the user get another try. For example, sent=false, savedPath set and error "timeout"
    // shows the error and the path.
    if (sent) {
        m_done = true;
        m_status->setText(tr("Thank you. Your feedback was sent."));
    } else if (!savedPath.isEmpty()) {
        m_done = true;
        m_status->setText(error.isEmpty()
                              ? tr("Your feedback was saved to:\n%1").arg(savedPath)
                              : tr("Your feedback could not be sent (%1). It was saved to:\n%2").arg(error, savedPath));
    } else {
        m_status->setText(tr("Your feedback could not be sent or saved. Please try again."));
    }
    // This re-enables the form only in the failure case; updateSendButton then sets Send by the
    // unchanged fields, which usually turns it on again.
    setFormEnabled(!m_done);
    updateSendButton();
}
