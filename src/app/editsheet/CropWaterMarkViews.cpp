/*
 * Builds the edit sheet's two control panels, one for crop and one for watermark, as parentless
 * widgets. It fills in object names, button-group ids, ranges and starting values. The controller
 * then wires signals to the members and re-enables them per item. applyKindRule and
 * setWaterMarkEnabled only toggle enabled states on widgets created here, so the constructor must
 * have run both build steps first. Button-group ids carry meaning: crop cells use the KT crop-type
 * constants, and watermark kinds use 0 for text and 1 for picture.
 */
#include "CropWaterMarkViews.h"

#include "KTMedia.h"
#include "MVColorWell.h"
#include "MyImageView.h"
#include "MyStepTxtField.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <initializer_list>

namespace {

// The texts keep the sheet's translation context.
QString tr(const char* text)
{
    // Routes every label through the controller's translation context, so one set of translations
    // covers the sheet and these panels.
    return QCoreApplication::translate("TCRCropWaterMarkCtl", text);
}

// Registers the button under the given id, so checkedId() and button(id) later answer in the same
// numbers. Adding it to the layout reparents it to the layout's widget.
QRadioButton* addCell(QButtonGroup* group, QLayout* layout, const QString& title, int tag)
{
    auto* cell = new QRadioButton(title);
    group->addButton(cell, tag);
    layout->addWidget(cell);
    return cell;
}

} // namespace

// Both panels are always built, so every member pointer is set once construction returns.
CropWaterMarkViews::CropWaterMarkViews()
{
    buildCropView();
    buildWaterMarkView();
}

void CropWaterMarkViews::buildCropView()
{
    // Left without a parent; the sheet adopts it by laying it out, and the controller's destructor
    // deletes it if that never happens.
    cropView = new QWidget;
    cropView->setObjectName(QStringLiteral("cropView"));
    auto* layout = new QGridLayout(cropView);

    auto* cells = new QWidget;
    auto* cellsLayout = new QVBoxLayout(cells);
    cellsLayout->setContentsMargins(0, 0, 0, 0);
    // A QButtonGroup is not a widget, so it is parented to cropView to be destroyed along with the
    // panel.
    mtrixCropMode = new QButtonGroup(cropView);
    mtrixCropMode->setObjectName(QStringLiteral("mtrixCropMode"));
    // The ids are the crop-type constants that the controller later passes to the player and
    // compares with the item's crop type.
    addCell(mtrixCropMode, cellsLayout, tr("No crop"), KTCropNone);
    addCell(mtrixCropMode, cellsLayout, tr("4:3"), KTCropFixed4x3);
    addCell(mtrixCropMode, cellsLayout, tr("16:9"), KTCropFixed16x9);
    addCell(mtrixCropMode, cellsLayout, tr("Free"), KTCropFree);
    // Starts on no crop, the same state the controller restores on reset or for an item with an
    // empty crop rect.
    mtrixCropMode->button(KTCropNone)->setChecked(true);
    cells->setObjectName(QStringLiteral("mtrixCropModeCells"));
    layout->addWidget(cells, 0, 0, 1, 2);

    // "0*0" is the same placeholder the controller writes back when there is no crop size to show.
    lblCropedSize = new QLabel(QStringLiteral("0*0"));
    lblCropedSize->setObjectName(QStringLiteral("lblCropedSize"));
    // Plain text, so a size string is never interpreted as rich text.
    lblCropedSize->setTextFormat(Qt::PlainText);
    lblOrigenSize = new QLabel(QStringLiteral("0*0"));
    lblOrigenSize->setObjectName(QStringLiteral("lblOrigenSize"));
    lblOrigenSize->setTextFormat(Qt::PlainText);
    layout->addWidget(new QLabel(tr("Crop size:")), 1, 0);
    layout->addWidget(lblCropedSize, 1, 1);
    layout->addWidget(new QLabel(tr("Original size:")), 2, 0);
    layout->addWidget(lblOrigenSize, 2, 1);

    btnCropReset = new QPushButton(tr("Reset"));
    btnCropReset->setObjectName(QStringLiteral("btnCropReset"));
    layout->addWidget(btnCropReset, 3, 0, 1, 2);
}

void CropWaterMarkViews::buildWaterMarkView()
{
    waterMarkView = new QWidget;
    waterMarkView->setObjectName(QStringLiteral("waterMarkView"));
    auto* layout = new QGridLayout(waterMarkView);
    int row = 0;

    auto* kinds = new QWidget;
    kinds->setObjectName(QStringLiteral("mtrixWMOptionCells"));
    auto* kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    mtrixWMOption = new QButtonGroup(waterMarkView);
    mtrixWMOption->setObjectName(QStringLiteral("mtrixWMOption"));
    // Id 0 is the text kind; applyKindRule and the controller test checkedId() against 0.
    addCell(mtrixWMOption, kindsLayout, tr("Text"), 0);
    addCell(mtrixWMOption, kindsLayout, tr("Picture"), 1);
    mtrixWMOption->button(0)->setChecked(true);
    // Each row++ moves on after the last widget of a row, so inserting a row only needs its
    // widgets placed before the increment.
    layout->addWidget(kinds, row++, 0, 1, 4);

    lblWMText = new QLineEdit;
    lblWMText->setObjectName(QStringLiteral("lblWMText"));
    lblWMText->setPlaceholderText(tr("Watermark text"));
    layout->addWidget(lblWMText, row++, 0, 1, 4);

    lblWMTextSize = new MyStepTxtField;
    lblWMTextSize->setObjectName(QStringLiteral("lblWMTextSize"));
    stepperWMTextSize = new QSpinBox;
    stepperWMTextSize->setObjectName(QStringLiteral("stepperWMTextSize"));
    // The same 1 to 999 range the controller clamps an item's font size into before setting the
    // stepper.
    stepperWMTextSize->setRange(1, 999);
    stepperWMTextSize->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    colorWMText = new MVColorWell;
    colorWMText->setObjectName(QStringLiteral("colorWMText"));
    colorWMText->setToolTip(tr("Text colour"));
    layout->addWidget(new QLabel(tr("Size:")), row, 0);
    layout->addWidget(lblWMTextSize, row, 1);
    layout->addWidget(stepperWMTextSize, row, 2);
    layout->addWidget(colorWMText, row++, 3);

    btnWMTextBgColor = new QCheckBox(tr("Background"));
    btnWMTextBgColor->setObjectName(QStringLiteral("btnWMTextBgColor"));
    // The background starts switched on; unchecking it makes the controller store an invalid
    // background colour on the item.
    btnWMTextBgColor->setChecked(true);
    colorWMTextBg = new MVColorWell;
    colorWMTextBg->setObjectName(QStringLiteral("colorWMTextBg"));
    colorWMTextBg->setToolTip(tr("Background colour"));
    layout->addWidget(btnWMTextBgColor, row, 0, 1, 3);
    layout->addWidget(colorWMTextBg, row++, 3);

    imgViewWM = new MyImageView;
    imgViewWM->setObjectName(QStringLiteral("imgViewWM"));
    imgViewWM->setMinimumSize(96, 64);
    // Drops are accepted here, but the controller's event filter decides what a drag or drop
    // actually does.
    imgViewWM->setAcceptDrops(true);
    btnWMBrowse = new QPushButton(tr("Browse..."));
    btnWMBrowse->setObjectName(QStringLiteral("btnWMBrowse"));
    layout->addWidget(imgViewWM, row, 0, 1, 3);
    layout->addWidget(btnWMBrowse, row++, 3);

    pBtnWMLocation = new QComboBox;
    pBtnWMLocation->setObjectName(QStringLiteral("pBtnWMLocation"));
    // Item data 0 to 4 is what gets stored as the item's watermark position and looked up again
    // with findData.
    pBtnWMLocation->addItem(tr("Top left"), 0);
    pBtnWMLocation->addItem(tr("Top right"), 1);
    pBtnWMLocation->addItem(tr("Centre"), 2);
    pBtnWMLocation->addItem(tr("Bottom left"), 3);
    pBtnWMLocation->addItem(tr("Bottom right"), 4);
    layout->addWidget(new QLabel(tr("Position:")), row, 0);
    layout->addWidget(pBtnWMLocation, row++, 1, 1, 3);

    sliderWMTAlpha = new QSlider(Qt::Horizontal);
    sliderWMTAlpha->setObjectName(QStringLiteral("sliderWMTAlpha"));
    // 0 to 100 steps, so a value of 80 reads as 0.8 opacity and shows as "0.80".
    sliderWMTAlpha->setRange(0, kAlphaSteps);
    sliderWMTAlpha->setValue(80);
    // Left empty; the controller fills it from the slider whenever the opacity is shown or
    // changes.
    lblTransValue = new QLabel;
    lblTransValue->setObjectName(QStringLiteral("lblTransValue"));
    lblTransValue->setTextFormat(Qt::PlainText);
    layout->addWidget(new QLabel(tr("Opacity:")), row, 0);
    layout->addWidget(sliderWMTAlpha, row, 1, 1, 2);
    layout->addWidget(lblTransValue, row++, 3);

    btnWMReset = new QPushButton(tr("Reset"));
    btnWMReset->setObjectName(QStringLiteral("btnWMReset"));
    layout->addWidget(btnWMReset, row++, 0, 1, 4);
}

void CropWaterMarkViews::setWaterMarkEnabled(bool enabled)
{
    // Only the kind buttons and the controls listed below are toggled; the reset button and the
    // opacity label stay as they are.
    for (QAbstractButton* cell : mtrixWMOption->buttons())
        cell->setEnabled(enabled);
    for (QWidget* control : {static_cast<QWidget*>(lblWMText), static_cast<QWidget*>(lblWMTextSize),
                             static_cast<QWidget*>(stepperWMTextSize), static_cast<QWidget*>(colorWMText),
                             static_cast<QWidget*>(colorWMTextBg), static_cast<QWidget*>(btnWMTextBgColor),
                             static_cast<QWidget*>(btnWMBrowse), static_cast<QWidget*>(imgViewWM),
                             static_cast<QWidget*>(pBtnWMLocation), static_cast<QWidget*>(sliderWMTAlpha)})
        control->setEnabled(enabled);
}

void CropWaterMarkViews::applyKindRule()
{
    // Any id other than 0 counts as picture, including -1 when nothing is checked.
    const bool text = mtrixWMOption->checkedId() == 0;
    for (QWidget* control : {static_cast<QWidget*>(lblWMText), static_cast<QWidget*>(lblWMTextSize),
                             static_cast<QWidget*>(stepperWMTextSize), static_cast<QWidget*>(colorWMText),
                             static_cast<QWidget*>(colorWMTextBg), static_cast<QWidget*>(btnWMTextBgColor)})
        control->setEnabled(text);
    // The browse button and the image view always take the opposite state of the text controls.
    btnWMBrowse->setEnabled(!text);
    imgViewWM->setEnabled(!text);
}
