/*
 * Creates height and width line edits as owned children, each object-named after its accessor.
 */
#include "VLResolutionEditView.h"

#include <QLineEdit>

VLResolutionEditView::VLResolutionEditView(QWidget* parent)
    : QWidget(parent)
    , _lblHeight(new QLineEdit(this))
    , _lblWidth(new QLineEdit(this))
{
    _lblHeight->setObjectName(QStringLiteral("lblHeight"));
    _lblWidth->setObjectName(QStringLiteral("lblWidth"));
}
