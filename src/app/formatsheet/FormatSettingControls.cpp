/*
 * Creates the format sheet's widgets and gives each the object name of its field in
 * FormatSettingControls. It lays them out top to bottom: the title and source facts, the format
 * pop-up, the video, audio and profile boxes side by side, the aspect and default row, and the
 * buttons. The free helpers set the options shared by the editable boxes, the labels and the
 * buttons. build must run before the sheet connects any signal, because every field starts null.
 */
#include "FormatSettingControls.h"

#include "FormatMenuDelegate.h"
#include "FormatMenuModel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FormatSettingWndCtl", text);
}

QComboBox* editableBox(const char* name, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setEditable(true);
    // NoInsert keeps a typed value out of the list, so the list holds only what the sheet fills
    // in.
    box->setInsertPolicy(QComboBox::NoInsert);
    // Inline completion would turn a typed "5" into "512".
    box->setCompleter(nullptr);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Sizing for a minimum of 9 characters keeps the box's width from following the text it shows.
    box->setMinimumContentsLength(9);
    return box;
}

QLabel* plainLabel(const QString& text, QWidget* parent, const char* name = nullptr)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps a file name or value that contains markup from being shown as rich text.
    label->setTextFormat(Qt::PlainText);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton* button(const QString& title, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(title, parent);
    button->setObjectName(QLatin1String(name));
    // With autoDefault off, a focused button doesn't take over Enter; Enter presses Done, which
    // build makes the default.
    button->setAutoDefault(false);
    return button;
}

} // namespace

void FormatSettingControls::build(QDialog* sheet)
{
    lblTitle = plainLabel(QString(), sheet, "lblTitle");
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblOrigenVideoInfo = plainLabel(QString(), sheet, "lblOrigenVideoInfo");
    lblOrigenAudioInfo = plainLabel(QString(), sheet, "lblOrigenAudioInfo");
    // The placeholder colour greys the two source-fact lines.
    for (QLabel* facts : {lblOrigenVideoInfo, lblOrigenAudioInfo})
        facts->setForegroundRole(QPalette::PlaceholderText);

    // The model is parented to the sheet and the delegate to the pop-up, so both are deleted with
    // the sheet.
    fmtModel = new FormatMenuModel(sheet);
    pBtnFormat = new QComboBox(sheet);
    pBtnFormat->setObjectName(QStringLiteral("pBtnFormat"));
    pBtnFormat->setModel(fmtModel);
    pBtnFormat->setItemDelegate(new FormatMenuDelegate(pBtnFormat));
    // A square of the model's icon height, 36 pixels.
    pBtnFormat->setIconSize(QSize(FormatMenuModel::kIconHeight, FormatMenuModel::kIconHeight));
    pBtnFormat->setMaxVisibleItems(16);
    // The sheet keeps its width whichever profile is shown.
    pBtnFormat->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pBtnFormat->setMinimumContentsLength(28);
    pBtnFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* formatRow = new QHBoxLayout;
    formatRow->addWidget(plainLabel(tr("Format:"), sheet));
    formatRow->addWidget(pBtnFormat, 1);

    boxVideo = buildVideoBox(sheet);
    boxAudio = buildAudioBox(sheet);
    boxProfile = buildProfileBox(sheet);
    // The profile box stays hidden until the iBooks Author format is chosen; pFormatBtnDown then
    // swaps it in for the video and audio boxes.
    boxProfile->hide();
    auto* boxes = new QHBoxLayout;
    boxes->addWidget(boxVideo, 1);
    boxes->addWidget(boxAudio, 1);
    // With equal stretch, the visible boxes share the width.
    boxes->addWidget(boxProfile, 1);

    pBtnAspect = new QComboBox(sheet);
    pBtnAspect->setObjectName(QStringLiteral("pBtnAspect"));
    // In the order of the item's aspect options 0 to 3.
    pBtnAspect->addItems({tr("Same as source"), tr("Same as output size"), tr("16:9"), tr("4:3")});
    btnChkDefault = new QCheckBox(tr("Use as default for new files"), sheet);
    btnChkDefault->setObjectName(QStringLiteral("btnChkDefault"));
    auto* optionsRow = new QHBoxLayout;
    optionsRow->addWidget(plainLabel(tr("Aspect ratio:"), sheet));
    optionsRow->addWidget(pBtnAspect);
    optionsRow->addStretch(1);
    optionsRow->addWidget(btnChkDefault);

    btnPrev = button(tr("Previous"), "btnPrev", sheet);
    btnNext = button(tr("Next"), "btnNext", sheet);
    btnCancel = button(tr("Cancel"), "btnCancel", sheet);
    btnDone = button(tr("Done"), "btnDone", sheet);
    // Done is the button Enter presses.
    btnDone->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnNext);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnDone);

    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(lblTitle);
    layout->addWidget(lblOrigenVideoInfo);
    layout->addWidget(lblOrigenAudioInfo);
    layout->addSpacing(6);
    layout->addLayout(formatRow);
    // Only the boxes row stretches, so any extra height goes to the group boxes.
    layout->addLayout(boxes, 1);
    layout->addLayout(optionsRow);
    layout->addSpacing(6);
    layout->addLayout(buttons);
}

QGroupBox* FormatSettingControls::buildVideoBox(QWidget* sheet)
{
    auto* box = new QGroupBox(tr("Video"), sheet);
    box->setObjectName(QStringLiteral("boxVideo"));
    pCombVCodec = editableBox("pCombVCodec", box);
    pCombResolution = editableBox("pCombResolution", box);
    pCombFps = editableBox("pCombFps", box);
    pCombVBitrate = editableBox("pCombVBitrate", box);

    // A button group is an object, not a widget, so it is parented to the sheet. Its IDs are the
    // BitrateTag values that checkedId returns.
    mtrxBitrate = new QButtonGroup(sheet);
    mtrxBitrate->setObjectName(QStringLiteral("mtrxBitrate"));
    auto* same = new QRadioButton(tr("Same quality as source"), box);
    same->setObjectName(QStringLiteral("mtrxBitrateSameQuality"));
    auto* custom = new QRadioButton(tr("Bit rate (kbps):"), box);
    custom->setObjectName(QStringLiteral("mtrxBitrateCustom"));
    mtrxBitrate->addButton(same, SameQualityTag);
    mtrxBitrate->addButton(custom, BitrateBoxTag);

    auto* grid = new QGridLayout(box);
    grid->addWidget(plainLabel(tr("Codec:"), box), 0, 0);
    grid->addWidget(pCombVCodec, 0, 1);
    grid->addWidget(plainLabel(tr("Size:"), box), 1, 0);
    grid->addWidget(pCombResolution, 1, 1);
    grid->addWidget(plainLabel(tr("Frame rate:"), box), 2, 0);
    grid->addWidget(pCombFps, 2, 1);
    grid->addWidget(same, 3, 0, 1, 2);
    grid->addWidget(custom, 4, 0);
    grid->addWidget(pCombVBitrate, 4, 1);
    // The empty row 5 takes the box's spare height, which keeps the controls at the top.
    grid->setRowStretch(5, 1);
    return box;
}

QGroupBox* FormatSettingControls::buildAudioBox(QWidget* sheet)
{
    auto* box = new QGroupBox(tr("Audio"), sheet);
    box->setObjectName(QStringLiteral("boxAudio"));
    pCombACodec = editableBox("pCombACodec", box);
    pCombSamplerate = editableBox("pCombSamplerate", box);
    pCombABitrate = editableBox("pCombABitrate", box);
    auto* grid = new QGridLayout(box);
    grid->addWidget(plainLabel(tr("Codec:"), box), 0, 0);
    grid->addWidget(pCombACodec, 0, 1);
    grid->addWidget(plainLabel(tr("Sample rate (Hz):"), box), 1, 0);
    grid->addWidget(pCombSamplerate, 1, 1);
    grid->addWidget(plainLabel(tr("Bit rate (kbps):"), box), 2, 0);
    grid->addWidget(pCombABitrate, 2, 1);
    grid->setRowStretch(3, 1);
    return box;
}

QGroupBox* FormatSettingControls::buildProfileBox(QWidget* sheet)
{
    auto* box = new QGroupBox(tr("Profile"), sheet);
    box->setObjectName(QStringLiteral("boxProfile"));
    pBtnProfile = new QComboBox(box);
    pBtnProfile->setObjectName(QStringLiteral("pBtnProfile"));
    profileImgView = new QLabel(box);
    profileImgView->setObjectName(QStringLiteral("profileImgView"));
    profileImgView->setAlignment(Qt::AlignCenter);
    // The 96*96 minimum keeps room for the profile picture even while none is shown.
    profileImgView->setMinimumSize(96, 96);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(pBtnProfile);
    layout->addWidget(profileImgView, 1);
    return box;
}
