#pragma once

#include <QIcon>
#include <QLoggingCategory>
#include <QString>

class QWidget;

// The log lines of the preferences window and its panes.
Q_DECLARE_LOGGING_CATEGORY(lcPreferences)

// What the preferences window needs of each of its panes.
class MVPreferencePane {
public:
    virtual ~MVPreferencePane() = default;

    // Unique among the window's panes; the window remembers the last one.
    virtual QString identifier() const = 0;
    virtual QIcon toolbarItemImage() const = 0;
    virtual QString toolbarItemLabel() const = 0;
    // Called on the shown pane before the window shows another pane or
    // closes; false keeps the pane (and the window open).
    virtual bool commitEditing() = 0;
    // The pane's view, made and loaded the first time it is asked for. The
    // window takes it into its own widgets.
    virtual QWidget* view() = 0;
    virtual bool isViewLoaded() const = 0;
};
