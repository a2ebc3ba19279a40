#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

// Every alert the user must see goes through here: a title, a plain-text
// message and buttons; the answer comes back by callback with the index of
// the button pressed. Tests hand in a fake that answers at once.
class AlertPresenter {
public:
    virtual ~AlertPresenter() = default;

    struct Alert {
        QString title;
        QString text;    // plain text, never read as markup
        QString details; // optional, plain text
        QStringList buttons{QStringLiteral("OK")};
    };
    using Answer = std::function<void(int button)>;

    // Shows the alert as a sheet on `parent` (or on its own without one) and
    // returns at once.
    virtual void present(QWidget* parent, const Alert& alert, Answer answer = {}) = 0;

    // How many items an alert names at most: a box of thousands of lines
    // would take the window's thread for seconds and help no one read them.
    static constexpr qsizetype kListedItems = 20;
    // One line per item, the first kListedItems of them, then a line saying
    // how many more there are; whoever shows it logs the whole list.
    static QString listedItems(const QStringList& lines);
    // True when listedItems leaves some of these lines out.
    static bool listCut(const QStringList& lines) { return lines.size() > kListedItems; }
};

// The real alerts: a window-modal message box, opened without a local loop.
class MessageBoxAlertPresenter : public AlertPresenter {
public:
    void present(QWidget* parent, const Alert& alert, Answer answer = {}) override;

    // What the box's body says: the title, then the message.
    static QString bodyText(const Alert& alert);
};
