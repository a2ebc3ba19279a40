/*
 * Controls the edit sheet's crop and watermark panels for the current media item. Panel events
 * write their state straight into that item and then push a fresh watermark overlay to the
 * player's video view. Crop-area reports from the player are converted and stored on the item.
 * loadControlsWithMedia fills the panels from an item, and
 * beginRefreshWMImage/commitRefreshWMImage bracket such bulk updates so only one refresh runs at
 * the end. Defaults are read in loadSetup and written back in storeDefaults unless the application
 * is quitting.
 */
#include "TCRCropWaterMarkCtl.h"

#include "FieldFocus.h"
#include "FileChooser.h"
#include "KTAudioPlayView.h"
#include "KTMediaPlayer.h"
#include "KTVideoPlayView.h"
#include "MediaRowTexts.h"
#include "MVColorWell.h"
#include "MyImageView.h"
#include "MyStepTxtField.h"
#include "WMPictureReader.h"
#include "WaterMarkDefaults.h"
#include "WaterMarkOverlay.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

#include <algorithm>

// Messages below warning level are off by default, so the qCInfo traces here only appear once the
// category is enabled.
Q_LOGGING_CATEGORY(lcCropWaterMark, "velmo.editsheet.cropwatermark", QtWarningMsg)

TCRCropWaterMarkCtl::TCRCropWaterMarkCtl(const Services& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    connectControls();
}

TCRCropWaterMarkCtl::~TCRCropWaterMarkCtl()
{
    // imgViewWM is a child of waterMarkView, so it is only touched while that guarded pointer is
    // still set. The delegate is cleared only if it is still this controller.
    if (m_ui.waterMarkView && m_ui.imgViewWM->delegate() == this)
        m_ui.imgViewWM->setDelegate(nullptr);
    // Views the sheet never took are still ours.
    if (m_ui.cropView && !m_ui.cropView->parent())
        delete m_ui.cropView;
    // A view the sheet adopted has a parent that owns it; only a still-parentless one is deleted
    // here.
    if (m_ui.waterMarkView && !m_ui.waterMarkView->parent())
        delete m_ui.waterMarkView;
}

QWidget* TCRCropWaterMarkCtl::cropView() const
{
    return m_ui.cropView;
}

QWidget* TCRCropWaterMarkCtl::waterMarkView() const
{
    return m_ui.waterMarkView;
}

void TCRCropWaterMarkCtl::connectControls()
{
    // Drag and drop on the image view first go through eventFilter below.
    m_ui.imgViewWM->installEventFilter(this);
    m_ui.imgViewWM->setDelegate(this);
    // The lambdas drop the signal arguments; each handler reads the current state from the
    // controls itself.
    connect(m_ui.mtrixCropMode, &QButtonGroup::idClicked, this, [this] { cropTypeDown(); });
    connect(m_ui.btnCropReset, &QPushButton::clicked, this, [this] { cropResetDown(); });
    connect(m_ui.mtrixWMOption, &QButtonGroup::idClicked, this, [this] { mtrixWMTypeDown(); });
    connect(m_ui.lblWMText, &QLineEdit::textEdited, this, [this] { controlTextDidChange(m_ui.lblWMText); });
    connect(m_ui.lblWMTextSize, &QLineEdit::textEdited, this, [this] { controlTextDidChange(m_ui.lblWMTextSize); });
    // The stepper feeds the size field directly, without going through this controller.
    connect(m_ui.stepperWMTextSize, &QSpinBox::valueChanged, m_ui.lblWMTextSize,
            qOverload<int>(&MyStepTxtField::takeIntValueFrom));
    connect(m_ui.sliderWMTAlpha, &QSlider::valueChanged, this, [this] { transValueChanged(); });
    connect(m_ui.btnWMTextBgColor, &QCheckBox::clicked, this, [this] { chkEnableWMTextBGDown(); });
    connect(m_ui.pBtnWMLocation, &QComboBox::currentIndexChanged, this, [this] { popBtnPositionDown(); });
    connect(m_ui.btnWMBrowse, &QPushButton::clicked, this, [this] { wmBrowseImgDown(); });
    connect(m_ui.btnWMReset, &QPushButton::clicked, this, [this] { resetWaterMarkDown(); });
}

void TCRCropWaterMarkCtl::setMediaPlayer(KTMediaPlayer* player)
{
    m_player = player;
}

double TCRCropWaterMarkCtl::transValue() const
{
    // Slider value 80 divided by 100 steps gives 0.8.
    return double(m_ui.sliderWMTAlpha->value()) / CropWaterMarkViews::kAlphaSteps;
}

bool TCRCropWaterMarkCtl::quitting() const
{
    // The services hook is optional and is called only when it is set.
    return QCoreApplication::closingDown() || (m_services.isQuitting && m_services.isQuitting());
}

// ---- crop ----

void TCRCropWaterMarkCtl::cropTypeDown()
{
    qCInfo(lcCropWaterMark) << "crop down";
    // checkedId() is -1 when no cell is checked, and then the player is left untouched.
    const int type = m_ui.mtrixCropMode->checkedId();
    if (m_player && type >= 0)
        m_player->setCropMode(type);
}

void TCRCropWaterMarkCtl::cropResetDown()
{
    // Checking a button from code does not emit idClicked, so the crop mode is pushed to the
    // player explicitly.
    m_ui.mtrixCropMode->button(KTCropNone)->setChecked(true);
    cropTypeDown();
}

void TCRCropWaterMarkCtl::playerViewDidChangeCropArea(const QRectF& rect)
{
    if (!m_curMedia || !m_ui.cropView)
        return;
    const double H = double(m_curMedia->pixHeight());
    // The view counts from the bottom-left, the item from the top-left.
    const QRectF stored(rect.x(), H - rect.y() - rect.height(), rect.width(), rect.height());
    m_curMedia->setRcCroped(stored);
    showCropedSize();
    showOrigenSize();
    qCInfo(lcCropWaterMark) << "cur Croping Rect:" << stored;
}

void TCRCropWaterMarkCtl::playerViewDidChangeCropAreaOfMedia(const KTMediaPtr& media, const QRectF& rect)
{
    // A report about another item (one the player showed before the controls
    // moved on, or after) must not land in the shown one.
    if (!media || media != m_curMedia) {
        // Also covers a null media pointer.
        qCInfo(lcCropWaterMark) << "crop report of an item not shown here, dropped";
        return;
    }
    playerViewDidChangeCropArea(rect);
}

void TCRCropWaterMarkCtl::showCropedSize()
{
    // Displayed pixels, like the original size below it and the main list.
    const QString text = m_curMedia ? MediaRowTexts::cropSizeText(*m_curMedia) : QString();
    // An empty text, including the case with no item, falls back to "0*0".
    m_ui.lblCropedSize->setText(text.isEmpty() ? QStringLiteral("0*0") : text);
}

void TCRCropWaterMarkCtl::showOrigenSize()
{
    m_ui.lblOrigenSize->setText(MediaRowTexts::sizeText(m_curMedia ? m_curMedia->displaySize() : QSizeF()));
}

// ---- loading ----

void TCRCropWaterMarkCtl::loadSetup()
{
    // The view is guarded because the sheet may already have destroyed it.
    if (!m_ui.waterMarkView)
        return;
    showTransValue();
    // UniqueConnection keeps repeated loadSetup calls from stacking duplicate connections. Until
    // the first call, colour changes do not reach the refresh at all.
    connect(m_ui.colorWMText, &MVColorWell::colorChanged, this, &TCRCropWaterMarkCtl::observeColorChanged,
            Qt::UniqueConnection);
    connect(m_ui.colorWMTextBg, &MVColorWell::colorChanged, this, &TCRCropWaterMarkCtl::observeColorChanged,
            Qt::UniqueConnection);

    // The bracket suppresses the refresh that each setColor below would trigger, so only one
    // refresh runs at the commit.
    beginRefreshWMImage();
    m_ui.colorWMText->setColor(WaterMarkDefaults::textColor());
    m_ui.colorWMTextBg->setColor(WaterMarkDefaults::backgroundColor());
    m_ui.lblWMTextSize->setText(QString::number(WaterMarkDefaults::textSize()));
    {
        // Blocked so the stepper does not pass its value back into the size field that was just
        // set.
        const QSignalBlocker block(m_ui.stepperWMTextSize);
        m_ui.stepperWMTextSize->setValue(int(WaterMarkDefaults::textSize()));
    }
    commitRefreshWMImage();
}

void TCRCropWaterMarkCtl::loadControlsWithMedia(const KTMediaPtr& media, bool replay)
{
    if (!media || !m_ui.waterMarkView || !m_ui.cropView)
        return;
    // Read before the lines below may reset the crop cells, so it still holds the user's choice
    // for the replay test.
    const int chosenCropType = m_ui.mtrixCropMode->checkedId();
    m_curMedia = media;

    const QRectF crop = media->rcCroped();
    qCInfo(lcCropWaterMark) << "Media crop rect:" << crop;
    // An empty crop size means no crop is stored, whatever crop type the item records.
    if (crop.size().isEmpty()) {
        m_ui.mtrixCropMode->button(KTCropNone)->setChecked(true);
        m_ui.lblCropedSize->setText(QStringLiteral("0*0"));
    } else {
        // An item crop type with no matching cell leaves the current cell checked.
        if (QAbstractButton* cell = m_ui.mtrixCropMode->button(media->eumCropType()))
            cell->setChecked(true);
        showCropedSize();
    }
    showOrigenSize();
    // The free type draws nothing until the first drag: on a replay of the
    // same item the choice stays, with the tool back on the picture.
    if (replay && crop.size().isEmpty() && chosenCropType == KTCropFree && media->eumCropType() == KTCropFree) {
        m_ui.mtrixCropMode->button(KTCropFree)->setChecked(true);
        if (m_player && m_player->curMedia() == media)
            m_player->setCropMode(KTCropFree);
    }

    // Every edit goes into the item at once, so on a replay a text field the
    // user is in already says what the item holds: it is left alone, and the
    // typing goes on where it was, with its cursor and selection.
    const auto userTypesIn = [replay](const QWidget* field) { return replay && userIsInField(field); };
    // Every setter below would otherwise refresh on its own, and write half-loaded controls back
    // into the item.
    beginRefreshWMImage();
    if (QAbstractButton* cell = m_ui.mtrixWMOption->button(int(media->waterMarkType())))
        cell->setChecked(true);
    if (!userTypesIn(m_ui.lblWMText))
        m_ui.lblWMText->setText(media->waterMartText());
    m_ui.colorWMText->setColor(media->wmTextColor());
    // An item without a background keeps the well's colour, ready for when
    // the background is switched back on.
    if (media->wmTextBgColor().isValid())
        m_ui.colorWMTextBg->setColor(media->wmTextBgColor());
    if (!userTypesIn(m_ui.lblWMTextSize))
        m_ui.lblWMTextSize->setText(QString::number(media->wmTextFontSize()));
    if (!userTypesIn(m_ui.stepperWMTextSize)) {
        const QSignalBlocker block(m_ui.stepperWMTextSize);
        // Clamped into the stepper's 1 to 999 range; for example, a stored 0 shows as 1 while the
        // field shows 0.
        m_ui.stepperWMTextSize->setValue(int(std::clamp<qint64>(media->wmTextFontSize(), 1, 999)));
    }
    m_ui.imgViewWM->setImage(media->waterMarkImage());
    {
        const QSignalBlocker block(m_ui.sliderWMTAlpha);
        // An opacity of 0.735 becomes 73.5 and rounds to 74; values outside 0 to 1 are clamped
        // first.
        m_ui.sliderWMTAlpha->setValue(qRound(std::clamp(media->wmTransValue(), 0.0, 1.0) * CropWaterMarkViews::kAlphaSteps));
    }
    showTransValue();
    const int position = m_ui.pBtnWMLocation->findData(int(media->wmItemPosition()));
    // An unknown position leaves the combo box where it was.
    if (position >= 0)
        m_ui.pBtnWMLocation->setCurrentIndex(position);

    const bool audio = media->eumMediaType() == MVMediaTypeAudio;
    // The parent of the crop cell with id 0 is the container that holds every crop cell, so the
    // cells grey out together while the size labels and reset button stay enabled.
    m_ui.mtrixCropMode->button(0)->parentWidget()->setEnabled(!audio);
    m_ui.setWaterMarkEnabled(!audio);
    if (!audio)
        m_ui.applyKindRule();
    commitRefreshWMImage();
}

// ---- refreshing ----

void TCRCropWaterMarkCtl::beginRefreshWMImage()
{
    m_wmRefreshPretected = true;
}

void TCRCropWaterMarkCtl::commitRefreshWMImage()
{
    m_wmRefreshPretected = false;
    // Clears the flag before refreshing, otherwise the refresh would return immediately.
    refreshPlayerWaterMarkImage();
}

void TCRCropWaterMarkCtl::refreshPlayerWaterMarkImage()
{
    // Skipped while a load is bracketed or when no item is shown.
    if (m_wmRefreshPretected || !m_curMedia)
        return;
    // Writes the controls into the item first, because the overlay is built from the item.
    setCustomWaterMarkImage();
    if (!m_player)
        return;
    if (KTVideoPlayView* view = m_player->videoPlayView())
        view->setWaterMarkOverlay(WaterMarkOverlay::ofMedia(*m_curMedia));
}

void TCRCropWaterMarkCtl::setCustomWaterMarkImage()
{
    if (!m_curMedia || !m_ui.waterMarkView)
        return;
    KTMedia& media = *m_curMedia;
    // checkedId() returns -1 with nothing checked, which is stored as 0, the text kind.
    media.setWaterMarkType(std::max(0, m_ui.mtrixWMOption->checkedId()));
    media.setWaterMartText(m_ui.lblWMText->text());
    media.setWmTextColor(m_ui.colorWMText->color());
    // An unchecked background stores an invalid colour. On load such a colour leaves the well
    // untouched.
    media.setWmTextBgColor(m_ui.btnWMTextBgColor->isChecked() ? m_ui.colorWMTextBg->color() : QColor());
    bool ok = false;
    // Trimmed text such as " 24 " gives 24; unparsable text stores 0.
    const qint64 size = m_ui.lblWMTextSize->text().trimmed().toLongLong(&ok);
    media.setWmTextFontSize(ok ? size : 0);
    media.setWaterMarkImage(m_ui.imgViewWM->image());
    media.setWmTransValue(transValue());
    // The item data set on the combo entries, or 0 when no entry is current.
    media.setWmItemPosition(m_ui.pBtnWMLocation->currentData().toLongLong());
    // The preview draws the mark from these settings at the size it shows;
    // the conversion composes its own picture at the output's size when it
    // starts. Composing it here at the source's size stalled every edit.
    media.setResultWaterMarkImg(QImage());
}

void TCRCropWaterMarkCtl::showTransValue()
{
    // Two decimals, so slider value 5 shows "0.05".
    m_ui.lblTransValue->setText(QString::number(transValue(), 'f', 2));
}

void TCRCropWaterMarkCtl::mtrixWMTypeDown()
{
    m_ui.applyKindRule();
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
    if (field == m_ui.lblWMTextSize) {
        bool ok = false;
        // The stepper clamps the value, so "1500" sets it to 999 while the field keeps 1500. It is
        // blocked so the stepper does not write back into the field being typed in.
        const int size = m_ui.lblWMTextSize->text().trimmed().toInt(&ok);
        if (ok) {
            const QSignalBlocker block(m_ui.stepperWMTextSize);
            m_ui.stepperWMTextSize->setValue(size);
        }
    } else if (field != m_ui.lblWMText) {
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
    // The chooser may call back after this controller is gone, so the callback checks a guarded
    // pointer before using it.
    const QPointer<TCRCropWaterMarkCtl> self(this);
    const QStringList types{QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("tiff"),
                            QStringLiteral("bmp"), QStringLiteral("tif"), QStringLiteral("jpeg"),
                            QStringLiteral("gif")};
    m_services.chooser->chooseFiles(m_ui.waterMarkView ? m_ui.waterMarkView->window() : nullptr, types,
                                    [self](const QStringList& paths) {
                                        if (!self || !self->m_ui.waterMarkView || paths.isEmpty())
                                            return;
                                        // Only the first chosen path is used.
                                        self->m_ui.imgViewWM->setImage(WMPictureReader::readFile(paths.first()));
                                    });
}

void TCRCropWaterMarkCtl::resetWaterMarkDown()
{
    m_ui.lblWMText->clear();
    m_ui.imgViewWM->setImage(QImage());
    // The cleared text and image are written into the item directly.
    setCustomWaterMarkImage();
}

bool TCRCropWaterMarkCtl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui.imgViewWM && m_ui.imgViewWM->isEnabled()) {
        // Returning true swallows every drag-enter on an enabled view, so the view's own drag
        // handling never sees it. Only readable data is accepted.
        if (event->type() == QEvent::DragEnter) {
            auto* drag = static_cast<QDragEnterEvent*>(event);
            if (WMPictureReader::canRead(drag->mimeData()))
                drag->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            // A picture that cannot be read (or is too large) clears the view.
            m_ui.imgViewWM->setImage(WMPictureReader::readDropped(drop->mimeData()));
            drop->acceptProposedAction();
            return true;
        }
    }
    // Everything else, including drags on a disabled view, gets the default handling.
    return QObject::eventFilter(watched, event);
}

// ---- closing ----

void TCRCropWaterMarkCtl::storeDefaults()
{
    // Nothing is stored while quitting, or once the panel has been destroyed.
    if (quitting() || !m_ui.waterMarkView)
        return;
    bool ok = false;
    const qint64 size = m_ui.lblWMTextSize->text().trimmed().toLongLong(&ok);
    // The background colour is stored even when the background is switched off, and an unparsable
    // size is stored as 0.
    WaterMarkDefaults::store(m_ui.colorWMText->color(), m_ui.colorWMTextBg->color(), ok ? size : 0);
}
