#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ReportClient;

// The client's feedback manager: which fields the feedback form requires, and
// the hand-off of a filled-in form. A message goes to the reporting endpoint
// when one is set; without one, or when sending fails, it is saved to a file
// of its own in the data folder's "Feedback" folder, so nothing is lost.
class ReportFeedbackManager : public QObject {
    Q_OBJECT
public:
    // Values of a field requirement.
    enum Requirement { RequirementOff = 0, RequirementOptional = 1, RequirementRequired = 2 };

    struct Feedback {
        QString name;
        QString email;
        QString message;
    };
    // sent: the endpoint took it; else savedPath names the file (empty when
    // saving failed too) and error says why it was not sent (empty: no endpoint).
    using Done = std::function<void(bool sent, const QString& savedPath, const QString& error)>;

    explicit ReportFeedbackManager(ReportClient* client);

    void setRequireUserName(int requirement) { m_requireName = requirement; }
    int requireUserName() const { return m_requireName; }
    void setRequireUserEmail(int requirement) { m_requireEmail = requirement; }
    int requireUserEmail() const { return m_requireEmail; }

    // The form may be sent: a message, and the required fields filled in (an
    // e-mail address, when given, of the form x@y).
    bool isComplete(const Feedback& feedback) const;

    void submit(const Feedback& feedback, Done done);
    QString feedbackFolder() const;

private:
    QString save(const Feedback& feedback, QString* error) const;

    ReportClient* m_client;
    int m_requireName = RequirementOptional;
    int m_requireEmail = RequirementOptional;
};
