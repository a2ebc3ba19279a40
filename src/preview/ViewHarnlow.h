#pragma once

#include <QImage>

class QWidget;

// Operations on any widget that the windows share.
//
// There are no autoresizing-mask operations here: Qt places children with
// layouts, so nothing would read such a mask.
class ViewHarnlow {
public:
    ViewHarnlow() = delete;

    // Deletes every direct child widget of the view at once (so not from an
    // event handler of one of those children).
    static void hw_removeAllSubviews(QWidget* view);
    // A picture of the view's bounds showing the view with its children, at
    // the view's device pixel ratio.
    static QImage imageWithSubviews(QWidget* view);
};
