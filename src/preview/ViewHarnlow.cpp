#include "ViewHarnlow.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

void ViewHarnlow::hw_removeAllSubviews(QWidget* view)
{
    if (!view)
        return;
    // A copy of the list, and weak pointers: a child's destructor may take a
    // sibling with it.
    QList<QPointer<QWidget>> children;
    for (QWidget* child : view->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        children.append(child);
    for (const QPointer<QWidget>& child : children)
        delete child.data();
}

QImage ViewHarnlow::imageWithSubviews(QWidget* view)
{
    if (!view)
        return QImage();
    return view->grab(view->rect()).toImage();
}
