#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ReportFeedbackManager;

// The feedback window: name, e-mail address and message, sent through the
// reporting client's feedback manager. With no reporting endpoint (or when
// sending fails) the message is saved to a file and the window says where.
class MVFeedbackDialog : public QDialog {
    Q_OBJECT
public:
    explicit MVFeedbackDialog(ReportFeedbackManager* manager, QWidget* parent = nullptr);

private:
    void updateSendButton();
    void send();
    void showResult(bool sent, const QString& savedPath, const QString& error);
    void setFormEnabled(bool enabled);

    ReportFeedbackManager* m_manager;
    QLineEdit* m_name;
    QLineEdit* m_email;
    QPlainTextEdit* m_message;
    QLabel* m_status;
    QPushButton* m_send;
    bool m_done = false;
};
