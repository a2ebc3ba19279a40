/*
 * Builds and drives the crop and watermark panels of the edit sheet for one media item at a time.
 * Both panels are made without a parent; the controller deletes any the sheet never took.
 * loadSetup fills the watermark controls from stored settings. loadControlsWithMedia fills every
 * control from an item and makes it the current one. After that, each watermark edit is written
 * back into that item by setCustomWaterMarkImage and sent to the player's video view as an
 * overlay. Loading runs between beginRefreshWMImage and commitRefreshWMImage, so the many control
 * changes cause only one write and one refresh. Crop areas reported by the player are flipped into
 * the item's top-left coordinates and shown as sizes.
 */
#include "TCRCropWaterMarkCtl.h"

#include "FileChooser.h"
#include "GlobalRes.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MVColorWell.h"
#include "MyImageView.h"
#include "MyStepTxtField.h"
#include "PlayerCropUnits.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "WMPictureReader.h"
#include "WaterMarkOverlay.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

Q_LOGGING_CATEGORY(lcCropWaterMark, "velmo.editsheet.cropwatermark", QtWarningMsg)

namespace {

constexpr int kAlphaSteps = 100; // the opacity slider works in hundredths

// Rounds to whole numbers: 639.6 by 480 shows as "640*480".
QString sizeText(double width, double height)
{
    // Whole numbers only, so the locale never adds separators.
    return QStringLiteral("%1*%2").arg(QString::number(width, 'f', 0), QString::number(height, 'f', 0));
}

// A stored colour as the settings keep it, or the registered default when what
// is stored cannot be read as one.
QColor storedColor(const char* key)
{
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(QLatin1String(key));
    // Only a stored QColor that is valid counts. Anything else falls back to the registered
    // default.
    if (stored.metaType() == QMetaType::fromType<QColor>()) {
        const QColor color = stored.value<QColor>();
        if (color.isValid())
            return color;
    }
    qCInfo(lcCropWaterMark) << "unreadable colour under" << key << ", using the default";
    return GlobalRes::registeredDefaults().value(QLatin1String(key)).value<QColor>();
}

// The stored text size, or the registered default when what is stored is not
// a positive whole number.
qint64 storedTextSize()
{
    const QLatin1String key(SettingsKeys::WaterMarkTextSizeKey);
    const QVariant stored = UserDefaults::standardUserDefaults().objectForKey(key);
    bool ok = false;
    // Surrounding spaces are ignored, so " 24 " reads as 24. Zero, negative or non-numeric text
    // falls back to the default.
    const qint64 size = stored.toString().trimmed().toLongLong(&ok);
    if (ok && size > 0)
        return size;
    return GlobalRes::registeredDefaults().value(key).toLongLong();
}

// The tag becomes the button's id in the group, which is what checkedId returns later.
QRadioButton* addCell(QButtonGroup* group, QLayout* layout, const QString& title, int tag)
{
    auto* cell = new QRadioButton(title);
    group->addButton(cell, tag);
    layout->addWidget(cell);
    return cell;
}

} // namespace

// Both panels are built at once, so every control pointer is set before any other method runs.
TCRCropWaterMarkCtl::TCRCropWaterMarkCtl(const Services& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    buildCropView();
    buildWaterMarkView();
}

TCRCropWaterMarkCtl::~TCRCropWaterMarkCtl()
{
    // The picture view is told to stop reporting to this object before it goes.
    if (m_waterMarkView && m_imgViewWM->delegate() == this)
        m_imgViewWM->setDelegate(nullptr);
    // Views the sheet never took are still ours.
    if (m_cropView && !m_cropView->parent())
        delete m_cropView;
    if (m_waterMarkView && !m_waterMarkView->parent())
        delete m_waterMarkView;
}

QWidget* TCRCropWaterMarkCtl::cropView() const
{
    return m_cropView;
}

QWidget* TCRCropWaterMarkCtl::waterMarkView() const
{
    return m_waterMarkView;
}

void TCRCropWaterMarkCtl::buildCropView()
{
    // No parent: the sheet takes the panel, or the destructor deletes it.
    m_cropView = new QWidget;
    m_cropView->setObjectName(QStringLiteral("cropView"));
    auto* layout = new QGridLayout(m_cropView);

    auto* cells = new QWidget;
    auto* cellsLayout = new QVBoxLayout(cells);
    cellsLayout->setContentsMargins(0, 0, 0, 0);
    // The group's ids are the crop types themselves, so checkedId can go straight to the player.
    m_mtrixCropMode = new QButtonGroup(m_cropView);
    m_mtrixCropMode->setObjectName(QStringLiteral("mtrixCropMode"));
    addCell(m_mtrixCropMode, cellsLayout, tr("No crop"), KTCropNone);
    addCell(m_mtrixCropMode, cellsLayout, tr("4:3"), KTCropFixed4x3);
    addCell(m_mtrixCropMode, cellsLayout, tr("16:9"), KTCropFixed16x9);
    addCell(m_mtrixCropMode, cellsLayout, tr("Free"), KTCropFree);
    // No crop is the starting choice.
    m_mtrixCropMode->button(KTCropNone)->setChecked(true);
    cells->setObjectName(QStringLiteral("mtrixCropModeCells"));
    layout->addWidget(cells, 0, 0, 1, 2);

    m_lblCropedSize = new QLabel(QStringLiteral("0*0"));
    m_lblCropedSize->setObjectName(QStringLiteral("lblCropedSize"));
    m_lblCropedSize->setTextFormat(Qt::PlainText);
    m_lblOrigenSize = new QLabel(QStringLiteral("0*0"));
    m_lblOrigenSize->setObjectName(QStringLiteral("lblOrigenSize"));
    m_lblOrigenSize->setTextFormat(Qt::PlainText);
    layout->addWidget(new QLabel(tr("Crop size:")), 1, 0);
    layout->addWidget(m_lblCropedSize, 1, 1);
    layout->addWidget(new QLabel(tr("Original size:")), 2, 0);
    layout->addWidget(m_lblOrigenSize, 2, 1);

    m_btnCropReset = new QPushButton(tr("Reset"));
    m_btnCropReset->setObjectName(QStringLiteral("btnCropReset"));
    layout->addWidget(m_btnCropReset, 3, 0, 1, 2);

    // Any crop-type click is read back through checkedId.
    connect(m_mtrixCropMode, &QButtonGroup::idClicked, this, [this] { cropTypeDown(); });
    connect(m_btnCropReset, &QPushButton::clicked, this, [this] { cropResetDown(); });
}

void TCRCropWaterMarkCtl::buildWaterMarkView()
{
    m_waterMarkView = new QWidget;
    m_waterMarkView->setObjectName(QStringLiteral("waterMarkView"));
    auto* layout = new QGridLayout(m_waterMarkView);
    int row = 0;

    auto* kinds = new QWidget;
    kinds->setObjectName(QStringLiteral("mtrixWMOptionCells"));
    auto* kindsLayout = new QHBoxLayout(kinds);
    kindsLayout->setContentsMargins(0, 0, 0, 0);
    // Id 0 is text and 1 is picture. applyKindRule and setCustomWaterMarkImage rely on these ids.
    m_mtrixWMOption = new QButtonGroup(m_waterMarkView);
    m_mtrixWMOption->setObjectName(QStringLiteral("mtrixWMOption"));
    addCell(m_mtrixWMOption, kindsLayout, tr("Text"), 0);
    addCell(m_mtrixWMOption, kindsLayout, tr("Picture"), 1);
    m_mtrixWMOption->button(0)->setChecked(true);
    layout->addWidget(kinds, row++, 0, 1, 4);

    m_lblWMText = new QLineEdit;
    m_lblWMText->setObjectName(QStringLiteral("lblWMText"));
    m_lblWMText->setPlaceholderText(tr("Watermark text"));
    layout->addWidget(m_lblWMText, row++, 0, 1, 4);

    m_lblWMTextSize = new MyStepTxtField;
    m_lblWMTextSize->setObjectName(QStringLiteral("lblWMTextSize"));
    m_stepperWMTextSize = new QSpinBox;
    m_stepperWMTextSize->setObjectName(QStringLiteral("stepperWMTextSize"));
    // The spin box allows 1 to 999. The size field itself holds the value that gets stored.
    m_stepperWMTextSize->setRange(1, 999);
    m_stepperWMTextSize->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    m_colorWMText = new MVColorWell;
    m_colorWMText->setObjectName(QStringLiteral("colorWMText"));
    m_colorWMText->setToolTip(tr("Text colour"));
    layout->addWidget(new QLabel(tr("Size:")), row, 0);
    layout->addWidget(m_lblWMTextSize, row, 1);
    layout->addWidget(m_stepperWMTextSize, row, 2);
    layout->addWidget(m_colorWMText, row++, 3);

    m_btnWMTextBgColor = new QCheckBox(tr("Background"));
    m_btnWMTextBgColor->setObjectName(QStringLiteral("btnWMTextBgColor"));
    // The background is on by default. When it is off, the item gets an invalid colour meaning "no
    // background".
    m_btnWMTextBgColor->setChecked(true);
    m_colorWMTextBg = new MVColorWell;
    m_colorWMTextBg->setObjectName(QStringLiteral("colorWMTextBg"));
    m_colorWMTextBg->setToolTip(tr("Background colour"));
    layout->addWidget(m_btnWMTextBgColor, row, 0, 1, 3);
    layout->addWidget(m_colorWMTextBg, row++, 3);

    m_imgViewWM = new MyImageView;
    m_imgViewWM->setObjectName(QStringLiteral("imgViewWM"));
    m_imgViewWM->setMinimumSize(96, 64);
    m_imgViewWM->setAcceptDrops(true);
    // The filter lets this object handle drags and drops of pictures onto the view.
    m_imgViewWM->installEventFilter(this);
    m_imgViewWM->setDelegate(this);
    m_btnWMBrowse = new QPushButton(tr("Browse..."));
    m_btnWMBrowse->setObjectName(QStringLiteral("btnWMBrowse"));
    layout->addWidget(m_imgViewWM, row, 0, 1, 3);
    layout->addWidget(m_btnWMBrowse, row++, 3);

    m_pBtnWMLocation = new QComboBox;
    m_pBtnWMLocation->setObjectName(QStringLiteral("pBtnWMLocation"));
    // Each entry's data is the position number. loadControlsWithMedia finds entries by it, and
    // setCustomWaterMarkImage stores it.
    m_pBtnWMLocation->addItem(tr("Top left"), 0);
    m_pBtnWMLocation->addItem(tr("Top right"), 1);
    m_pBtnWMLocation->addItem(tr("Centre"), 2);
    m_pBtnWMLocation->addItem(tr("Bottom left"), 3);
    m_pBtnWMLocation->addItem(tr("Bottom right"), 4);
    layout->addWidget(new QLabel(tr("Position:")), row, 0);
    layout->addWidget(m_pBtnWMLocation, row++, 1, 1, 3);

    m_sliderWMTAlpha = new QSlider(Qt::Horizontal);
    m_sliderWMTAlpha->setObjectName(QStringLiteral("sliderWMTAlpha"));
    m_sliderWMTAlpha->setRange(0, kAlphaSteps);
    // 80 of 100 steps gives an opacity of 0.80.
    m_sliderWMTAlpha->setValue(80);
    m_lblTransValue = new QLabel;
    m_lblTransValue->setObjectName(QStringLiteral("lblTransValue"));
    m_lblTransValue->setTextFormat(Qt::PlainText);
    layout->addWidget(new QLabel(tr("Opacity:")), row, 0);
    layout->addWidget(m_sliderWMTAlpha, row, 1, 1, 2);
    layout->addWidget(m_lblTransValue, row++, 3);

    m_btnWMReset = new QPushButton(tr("Reset"));
    m_btnWMReset->setObjectName(QStringLiteral("btnWMReset"));
    layout->addWidget(m_btnWMReset, row++, 0, 1, 4);

    connect(m_mtrixWMOption, &QButtonGroup::idClicked, this, [this] { mtrixWMTypeDown(); });
    connect(m_lblWMText, &QLineEdit::textEdited, this, [this] { controlTextDidChange(m_lblWMText); });
    connect(m_lblWMTextSize, &QLineEdit::textEdited, this, [this] { controlTextDidChange(m_lblWMTextSize); });
    // The stepper writes its value into the size field, which the watermark settings are read
    // from.
    connect(m_stepperWMTextSize, &QSpinBox::valueChanged, m_lblWMTextSize,
            qOverload<int>(&MyStepTxtField::takeIntValueFrom));
    connect(m_sliderWMTAlpha, &QSlider::valueChanged, this, [this] { transValueChanged(); });
    connect(m_btnWMTextBgColor, &QCheckBox::clicked, this, [this] { chkEnableWMTextBGDown(); });
    connect(m_pBtnWMLocation, &QComboBox::currentIndexChanged, this, [this] { popBtnPositionDown(); });
    connect(m_btnWMBrowse, &QPushButton::clicked, this, [this] { wmBrowseImgDown(); });
    connect(m_btnWMReset, &QPushButton::clicked, this, [this] { resetWaterMarkDown(); });
}

void TCRCropWaterMarkCtl::setMediaPlayer(KTMediaPlayer* player)
{
    m_player = player;
}

double TCRCropWaterMarkCtl::transValue() const
{
    // Slider steps over kAlphaSteps: 80 gives 0.8.
    return double(m_sliderWMTAlpha->value()) / kAlphaSteps;
}

bool TCRCropWaterMarkCtl::quitting() const
{
    // True while the application is closing down, or when the services' callback, if set, says it
    // is quitting.
    return QCoreApplication::closingDown() || (m_services.isQuitting && m_services.isQuitting());
}

// ---- crop ----

void TCRCropWaterMarkCtl::cropTypeDown()
{
    qCInfo(lcCropWaterMark) << "crop down";
    // checkedId is -1 when no cell is checked, and then the player is left alone.
    const int type = m_mtrixCropMode->checkedId();
    if (m_player && type >= 0)
        m_player->setCropMode(type);
}

void TCRCropWaterMarkCtl::cropResetDown()
{
    // Reset checks No crop and passes that on to the player like a click.
    m_mtrixCropMode->button(KTCropNone)->setChecked(true);
    cropTypeDown();
}

void TCRCropWaterMarkCtl::playerViewDidChangeCropArea(const QRectF& rect)
{
    // Reports are ignored until an item has been loaded.
    if (!m_curMedia || !m_cropView)
        return;
    const double H = double(m_curMedia->pixHeight());
    // The view counts from the bottom-left, the item from the top-left.
    const QRectF stored(rect.x(), H - rect.y() - rect.height(), rect.width(), rect.height());
    m_curMedia->setRcCroped(stored);
    showCropedSize(stored);
    showOrigenSize();
    qCInfo(lcCropWaterMark) << "cur Croping Rect:" << stored;
}

// Reports carry their item, so a late one about another item is dropped rather than applied to the
// shown one.
void TCRCropWaterMarkCtl::playerViewDidChangeCropAreaOfMedia(const KTMediaPtr& media, const QRectF& rect)
{
    // A report about another item (one the player showed before the controls
    // moved on, or after) must not land in the shown one.
    if (!media || media != m_curMedia) {
        qCInfo(lcCropWaterMark) << "crop report of an item not shown here, dropped";
        return;
    }
    playerViewDidChangeCropArea(rect);
}

void TCRCropWaterMarkCtl::showCropedSize(const QRectF& source)
{
    // Both labels count displayed pixels, the size the picture is seen at.
    const QRectF shown = m_curMedia ? PlayerCropUnits::displayedFromSource(source, m_curMedia->sample_aspect_ratio(),
                                                                           m_curMedia->pixHeight())
                                    : QRectF();
    // No current item gives "0*0".
    m_lblCropedSize->setText(sizeText(shown.width(), shown.height()));
}

void TCRCropWaterMarkCtl::showOrigenSize()
{
    const QSizeF display = m_curMedia ? m_curMedia->displaySize() : QSizeF();
    m_lblOrigenSize->setText(sizeText(display.width(), display.height()));
}

// ---- loading ----

void TCRCropWaterMarkCtl::loadSetup()
{
    // Does nothing once the watermark panel is gone.
    if (!m_waterMarkView)
        return;
    showTransValue();
    // UniqueConnection keeps repeated loads from connecting the colour wells more than once.
    connect(m_colorWMText, &MVColorWell::colorChanged, this, &TCRCropWaterMarkCtl::observeColorChanged,
            Qt::UniqueConnection);
    connect(m_colorWMTextBg, &MVColorWell::colorChanged, this, &TCRCropWaterMarkCtl::observeColorChanged,
            Qt::UniqueConnection);

    // Setting the wells fires observeColorChanged. The guard holds those refreshes back until the
    // commit below does one.
    beginRefreshWMImage();
    m_colorWMText->setColor(storedColor(SettingsKeys::WaterMarkTextColorKey));
    m_colorWMTextBg->setColor(storedColor(SettingsKeys::WaterMarkTextBGColorKey));
    m_lblWMTextSize->setText(QString::number(storedTextSize()));
    {
        // Blocked so the stepper does not write into the size field, which is set just above.
        const QSignalBlocker block(m_stepperWMTextSize);
        m_stepperWMTextSize->setValue(int(storedTextSize()));
    }
    // The commit writes the loaded controls into the current item, if any, and refreshes the
    // preview once.
    commitRefreshWMImage();
}

void TCRCropWaterMarkCtl::loadControlsWithMedia(const KTMediaPtr& media, bool replay)
{
    if (!media || !m_waterMarkView || !m_cropView)
        return;
    // The previous crop choice is read before the controls change, for the replay test below.
    const int chosenCropType = m_mtrixCropMode->checkedId();
    m_curMedia = media;

    const QRectF crop = media->rcCroped();
    qCInfo(lcCropWaterMark) << "Media crop rect:" << crop;
    // An empty crop shows as No crop with a size of "0*0", whatever type the item records.
    if (crop.size().isEmpty()) {
        m_mtrixCropMode->button(KTCropNone)->setChecked(true);
        m_lblCropedSize->setText(QStringLiteral("0*0"));
    } else {
        if (QAbstractButton* cell = m_mtrixCropMode->button(media->eumCropType()))
            cell->setChecked(true);
        showCropedSize(crop);
    }
    showOrigenSize();
    // The free type draws nothing until the first drag: on a replay of the
    // same item the choice stays, with the tool back on the picture.
    if (replay && crop.size().isEmpty() && chosenCropType == KTCropFree && media->eumCropType() == KTCropFree) {
        m_mtrixCropMode->button(KTCropFree)->setChecked(true);
        // The player gets the mode only when it is showing this same item.
        if (m_player && m_player->curMedia() == media)
            m_player->setCropMode(KTCropFree);
    }

    // Everything up to the commit is loading. The commit then writes the controls back into the
    // item, so the item ends up holding what the controls show.
    beginRefreshWMImage();
    if (QAbstractButton* cell = m_mtrixWMOption->button(int(media->waterMarkType())))
        cell->setChecked(true);
    m_lblWMText->setText(media->waterMartText());
    m_colorWMText->setColor(media->wmTextColor());
    // An item without a background keeps the well's colour, ready for when
    // the background is switched back on.
    if (media->wmTextBgColor().isValid())
        m_colorWMTextBg->setColor(media->wmTextBgColor());
    m_lblWMTextSize->setText(QString::number(media->wmTextFontSize()));
    {
        const QSignalBlocker block(m_stepperWMTextSize);
        // The stepper is clamped to its 1 to 999 range. The field above keeps the item's exact
        // value.
        m_stepperWMTextSize->setValue(int(std::clamp<qint64>(media->wmTextFontSize(), 1, 999)));
    }
    m_imgViewWM->setImage(media->waterMarkImage());
    {
        const QSignalBlocker block(m_sliderWMTAlpha);
        // Opacity 0.8 sets the slider to 80. Values outside 0 to 1 are clamped first.
        m_sliderWMTAlpha->setValue(qRound(std::clamp(media->wmTransValue(), 0.0, 1.0) * kAlphaSteps));
    }
    showTransValue();
    // An unknown position leaves the combo box where it was, and the commit stores that.
    const int position = m_pBtnWMLocation->findData(int(media->wmItemPosition()));
    if (position >= 0)
        m_pBtnWMLocation->setCurrentIndex(position);

    const bool audio = media->eumMediaType() == MVMediaTypeAudio;
    // For audio items, the crop cells' container and all watermark controls are disabled.
    m_mtrixCropMode->button(0)->parentWidget()->setEnabled(!audio);
    setWaterMarkControlsEnabled(!audio);
    // applyKindRule is skipped for audio, because it would enable half of the controls again.
    if (!audio)
        applyKindRule();
    commitRefreshWMImage();
}

void TCRCropWaterMarkCtl::setWaterMarkControlsEnabled(bool enabled)
{
    // The buttons are reached through the group, and the other controls through an explicit list.
    for (QAbstractButton* cell : m_mtrixWMOption->buttons())
        cell->setEnabled(enabled);
    for (QWidget* control : {static_cast<QWidget*>(m_lblWMText), static_cast<QWidget*>(m_lblWMTextSize),
                             static_cast<QWidget*>(m_stepperWMTextSize), static_cast<QWidget*>(m_colorWMText),
                             static_cast<QWidget*>(m_colorWMTextBg), static_cast<QWidget*>(m_btnWMTextBgColor),
                             static_cast<QWidget*>(m_btnWMBrowse), static_cast<QWidget*>(m_imgViewWM),
                             static_cast<QWidget*>(m_pBtnWMLocation), static_cast<QWidget*>(m_sliderWMTAlpha)})
        control->setEnabled(enabled);
}

void TCRCropWaterMarkCtl::applyKindRule()
{
    // Text (id 0) enables the text controls. Picture enables only browse and the picture view.
    const bool text = m_mtrixWMOption->checkedId() == 0;
    for (QWidget* control : {static_cast<QWidget*>(m_lblWMText), static_cast<QWidget*>(m_lblWMTextSize),
                             static_cast<QWidget*>(m_stepperWMTextSize), static_cast<QWidget*>(m_colorWMText),
                             static_cast<QWidget*>(m_colorWMTextBg), static_cast<QWidget*>(m_btnWMTextBgColor)})
        control->setEnabled(text);
    m_btnWMBrowse->setEnabled(!text);
    m_imgViewWM->setEnabled(!text);
}

// ---- refreshing ----

void TCRCropWaterMarkCtl::beginRefreshWMImage()
{
    // While this flag is set, refreshPlayerWaterMarkImage returns at once. commitRefreshWMImage
    // clears it and refreshes.
    m_wmRefreshPretected = true;
}

void TCRCropWaterMarkCtl::commitRefreshWMImage()
{
    m_wmRefreshPretected = false;
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::refreshPlayerWaterMarkImage()
{
    if (m_wmRefreshPretected || !m_curMedia)
        return;
    // The item is updated even when there is no player, so the settings are kept either way.
    setCustomWaterMarkImage();
    if (!m_player)
        return;
    // The overlay is rebuilt from the item just written, so the preview matches what is stored.
    if (KTVideoPlayView* view = m_player->videoPlayView())
        view->setWaterMarkOverlay(WaterMarkOverlay::ofMedia(*m_curMedia));
}

void TCRCropWaterMarkCtl::setCustomWaterMarkImage()
{
    if (!m_curMedia || !m_waterMarkView)
        return;
    KTMedia& media = *m_curMedia;
    // A checkedId of -1 is stored as 0, the text kind.
    media.setWaterMarkType(std::max(0, m_mtrixWMOption->checkedId()));
    media.setWaterMartText(m_lblWMText->text());
    media.setWmTextColor(m_colorWMText->color());
    // An unticked background is stored as an invalid colour, which loadControlsWithMedia reads as
    // "no background".
    media.setWmTextBgColor(m_btnWMTextBgColor->isChecked() ? m_colorWMTextBg->color() : QColor());
    bool ok = false;
    const qint64 size = m_lblWMTextSize->text().trimmed().toLongLong(&ok);
    // A size that does not parse is stored as 0.
    media.setWmTextFontSize(ok ? size : 0);
    media.setWaterMarkImage(m_imgViewWM->image());
    media.setWmTransValue(transValue());
    media.setWmItemPosition(m_pBtnWMLocation->currentData().toLongLong());
    // The preview draws the mark from these settings at the size it shows;
    // the conversion composes its own picture at the output's size when it
    // starts. Composing it here at the source's size stalled every edit.
    media.setResultWaterMarkImg(QImage());
}

void TCRCropWaterMarkCtl::showTransValue()
{
    // Two decimal places: 0.8 shows as "0.80".
    m_lblTransValue->setText(QString::number(transValue(), 'f', 2));
}

void TCRCropWaterMarkCtl::mtrixWMTypeDown()
{
    applyKindRule();
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::transValueChanged()
{
    showTransValue();
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::observeColorChanged()
{
    qCInfo(lcCropWaterMark) << "observe changed color";
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::controlTextDidChange(QObject* field)
{
    // A valid size typed in the field moves the stepper. Values outside 1 to 999 are clamped by
    // the spin box.
    if (field == m_lblWMTextSize) {
        bool ok = false;
        const int size = m_lblWMTextSize->text().trimmed().toInt(&ok);
        if (ok) {
            // Blocked so the stepper does not write its value back into the field being typed in.
            const QSignalBlocker block(m_stepperWMTextSize);
            m_stepperWMTextSize->setValue(size);
        }
    } else if (field != m_lblWMText) {
        return;
    }
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::chkEnableWMTextBGDown()
{
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::popBtnPositionDown()
{
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::MyImageViewImageDidChanged(MyImageView* /*view*/)
{
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::wmBrowseImgDown()
{
    if (!m_services.chooser)
        return;
    // The chooser may answer after this controller is gone, so the callback checks through a
    // QPointer.
    const QPointer<TCRCropWaterMarkCtl> self(this);
    const QStringList types{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("tiff"),
                            QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("jpeg"),
                            QStringLiteral("gif")};
    m_services.chooser->chooseFiles(m_waterMarkView ? m_waterMarkView->window() : nullptr, types,
                                    [self](const QStringList& paths) {
                                        // A cancelled choice, or a controller or panel that no
                                        // longer exists, changes nothing. Only the first path
                                        // chosen is used.
                                        if (!self || !self->m_waterMarkView || paths.isEmpty())
                                            return;
                                        self->m_imgViewWM->setImage(WMPictureReader::readFile(paths.first()));
                                    });
}

void TCRCropWaterMarkCtl::resetWaterMarkDown()
{
    m_lblWMText->clear();
    // Clears the text and picture, then writes the controls into the item directly, without the
    // refresh guard.
    m_imgViewWM->setImage(QImage());
    setCustomWaterMarkImage();
}

bool TCRCropWaterMarkCtl::eventFilter(QObject* watched, QEvent* event)
{
    // Drag and drop is handled only while the picture view is enabled. A disabled view passes
    // events on.
    if (watched == m_imgViewWM && m_imgViewWM->isEnabled()) {
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (WMPictureReader::canRead(drag->mimeData()))
                drag->acceptProposedAction();
            // Every drag-enter is consumed here. Only readable picture data is accepted.
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // A picture that cannot be read (or is too large) clears the view.
            m_imgViewWM->setImage(WMPictureReader::readDropped(drop->mimeData()));
            drop->acceptProposedAction();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// ---- closing ----

void TCRCropWaterMarkCtl::storeDefaults()
{
    // Nothing is stored while quitting, or once the panel is gone.
    if (quitting() || !m_waterMarkView)
        return;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QLatin1String(SettingsKeys::WaterMarkTextColorKey), m_colorWMText->color());
    defaults.setObject(QLatin1String(SettingsKeys::WaterMarkTextBGColorKey), m_colorWMTextBg->color());
    bool ok = false;
    const qint64 size = m_lblWMTextSize->text().trimmed().toLongLong(&ok);
    // A size that does not parse or is not positive leaves the stored size as it was.
    if (ok && size > 0)
        defaults.setObject(QLatin1String(SettingsKeys::WaterMarkTextSizeKey), size);
    // The colours and size are flushed to storage at once.
    defaults.synchronize();
}
