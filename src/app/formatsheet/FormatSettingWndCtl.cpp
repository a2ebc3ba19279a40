/*
 * Runs the format sheet for one item at a time. setMediaSyc shows an item: it fills the format
 * pop-up from the catalogue, applies the chosen profile's choices and presets to the boxes, then
 * lays the item's own values over them. User actions re-apply profiles, track the bit-rate choice
 * and check typed sizes. Done, Previous and Next check the texts with invalidValue and write them
 * with writeInto. Every handler works on m_mediaSyc, so setMediaSyc has to come before the rest.
 */
#include "FormatSettingWndCtl.h"

#include "FormatMenuModel.h"
#include "FormatSettingWndDelegate.h"
#include "FormatUtils.h"
#include "NumberText.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

// With QtWarningMsg as the threshold, the qCInfo messages below stay off unless logging rules
// enable this category.
Q_LOGGING_CATEGORY(lcFormatSheet, "velmo.formatsheet", QtWarningMsg)

const QString FormatSettingWndCtl::kIBooksAuthorTitle = QStringLiteral("iBooks Author (m4v/m4a)");

namespace {

// The QPointer reads as null once the sheet is destroyed, and the sheet constructed last is the
// one returned.
QPointer<FormatSettingWndCtl> g_shared;

// Selects the entry equal to the text; without one the box shows the text
// itself, so an item's own value is never replaced by an empty text. An
// empty text leaves the box as it is.
void showValue(QComboBox* box, const QString& text)
{
    if (text.isEmpty())
        return;
    // MatchFixedString combined with MatchCaseSensitive asks for an exact, case-sensitive match.
    const int row = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (row >= 0)
        box->setCurrentIndex(row);
    // A non-editable box without a matching entry keeps its current selection.
    if (box->isEditable())
        box->setEditText(text);
}

} // namespace

FormatSettingWndCtl::FormatSettingWndCtl(AlertPresenter* alerts, QWidget* parent, const FormatUtils* catalogue)
    : QDialog(parent)
    , m_catalogue(catalogue ? *catalogue : *FormatUtils::sharedInstance())
    , m_alerts(alerts)
{
    setObjectName(QStringLiteral("FormatSetting"));
    setWindowTitle(tr("Format Settings"));
    setWindowModality(Qt::WindowModal);
    // The controls must exist before wireControls connects them.
    c.build(this);
    resize(640, 420);
    wireControls();
    g_shared = this;
}

FormatSettingWndCtl::~FormatSettingWndCtl() = default;

FormatSettingWndCtl* FormatSettingWndCtl::sharedFormatSettingWndCtl()
{
    return g_shared;
}

// ---- The controls ---------------------------------------------------------------

void FormatSettingWndCtl::wireControls()
{
    // activated is sent only for the user's choices, so the sheet's own setCurrentIndex calls
    // don't re-apply the profile.
    connect(c.pBtnFormat, &QComboBox::activated, this, &FormatSettingWndCtl::pFormatBtnDown);
    connect(c.pBtnProfile, &QComboBox::activated, this, &FormatSettingWndCtl::profilePBtnDown);
    connect(c.mtrxBitrate, &QButtonGroup::idClicked, this, &FormatSettingWndCtl::bitrateOptionDown);
    // Only the user's typing is checked, never a text set by the sheet.
    connect(c.pCombResolution->lineEdit(), &QLineEdit::textEdited, this, &FormatSettingWndCtl::controlTextDidChange);
    // A size picked from the list is as good as a typed one.
    connect(c.pCombResolution, &QComboBox::textActivated, this, [this](const QString& text) {
        if (FormatSettingValues::isResolutionText(text))
            m_strLastCorrectRes = text;
    });
    // editTextChanged also fires for texts the sheet sets, so the shown same-quality rate follows
    // every refill and every shown value.
    for (QComboBox* box : {c.pCombResolution, c.pCombFps, c.pCombVCodec})
        connect(box, &QComboBox::editTextChanged, this, &FormatSettingWndCtl::showSameQualityRate);
    connect(c.btnPrev, &QPushButton::clicked, this, &FormatSettingWndCtl::prevDown);
    connect(c.btnNext, &QPushButton::clicked, this, &FormatSettingWndCtl::nextDown);
    connect(c.btnCancel, &QPushButton::clicked, this, &FormatSettingWndCtl::cancelDown);
    connect(c.btnDone, &QPushButton::clicked, this, &FormatSettingWndCtl::doneDown);
}

void FormatSettingWndCtl::fillBox(QComboBox* box, const QVariantMap& profile, const char* key)
{
    QStringList values = FormatSettingValues::parameterValues(profile, key);
    QString preset = FormatSettingValues::parameterDefault(profile, key);
    if (box == c.pCombResolution && m_mediaSyc) {
        // Sizes as the loader gives them: turned for an upright picture
        // that is taller than wide.
        for (QString& value : values)
            value = FormatUtils::resolutionForSource(*m_mediaSyc, value);
        preset = FormatUtils::resolutionForSource(*m_mediaSyc, preset);
    }
    // Items are only appended, so the box must be empty first; pFormatBtnDown clears every box
    // before it fills them.
    box->addItems(values);
    showValue(box, preset);
}

// ---- Showing an item ---------------------------------------------------------------

void FormatSettingWndCtl::setMediaSyc(const KTMediaPtr& media)
{
    // The item is stored before the refresh because the refresh reads it through m_mediaSyc.
    m_mediaSyc = media;
    flushInterfaceWithMedia(media);
}

void FormatSettingWndCtl::flushInterfaceWithMedia(const KTMediaPtr& media)
{
    if (!media)
        return;
    const KTMedia& m = *media;
    // Order matters here: the menu and the profile presets go in first, and the item's own values
    // then replace them.
    flushFmtMenuWithMeidaType(m.eumMediaType());
    pFormatBtnDown();
    if (m.eumMediaType() != MVMediaTypeAudio && m.eumDestFmtType() != KTDestFmtTypeAudioOnly) {
        showValue(c.pCombVCodec, m.readableVOCodecName());
        configureMtrixBitrate();
        showValue(c.pCombFps, FormatSettingValues::shownRate(m.vOFps()));
        showValue(c.pCombResolution, m.strOResolution());
    }
    showValue(c.pCombACodec, m.readableAOCodecName());
    showValue(c.pCombABitrate, FormatSettingValues::shownWhole(m.dAOBitrate()));
    showValue(c.pCombSamplerate, FormatSettingValues::shownWhole(m.dAOSamplerate()));
    // The resolution check restores what this item showed, not another's.
    m_strLastCorrectRes = c.pCombResolution->currentText();

    c.lblTitle->setText(QFileInfo(m.filePath()).fileName());
    // The item's rates are shown divided by 1000 and rounded, so a video bit rate of 2500000 is
    // shown as 2500 kbps.
    if (m.eumMediaType() == MVMediaTypeAudio)
        c.lblOrigenVideoInfo->setText(tr("Source video: none"));
    else
        c.lblOrigenVideoInfo->setText(tr("Source video: %1, %2*%3, %4 fps, %5 kbps")
                                        .arg(m.videoCodecName(), QString::number(m.pixWidth()),
                                             QString::number(m.pixHeight()), NumberText::fixed(m.videoFps(), 2),
                                             NumberText::fixed(m.videoBitrate() / 1000.0, 0)));
    if (m.audioCodecName().isEmpty() && m.audioChannels() == 0)
        c.lblOrigenAudioInfo->setText(tr("Source audio: none"));
    else
        c.lblOrigenAudioInfo->setText(tr("Source audio: %1, %2 channels, %3 Hz, %4 kbps")
                                        .arg(m.audioCodecName(), QString::number(m.audioChannels()),
                                             NumberText::fixed(m.audioSamplerate(), 0),
                                             NumberText::fixed(m.audioBitrate() / 1000.0, 0)));

    // Without a delegate the sheet counts as showing one item, so Previous and Next stay disabled.
    const int count = m_delegate ? m_delegate->mediasCount() : 1;
    if (count == 1) {
        c.btnPrev->setEnabled(false);
        c.btnNext->setEnabled(false);
    } else {
        const int i = m_delegate->indexOfMedia(media);
        c.btnPrev->setEnabled(i != 0);
        c.btnNext->setEnabled(i == 0 || i != count - 1);
    }
    // An option outside the pop-up's entries shows none and is kept.
    const int aspect = m.aspectOption();
    c.pBtnAspect->setCurrentIndex(aspect >= 0 && aspect < c.pBtnAspect->count() ? aspect : -1);
}

void FormatSettingWndCtl::flushFmtMenuWithMeidaType(int mediaType)
{
    // This needs an item from setMediaSyc; without one the menu is left as it was.
    if (!m_mediaSyc) {
        qCWarning(lcFormatSheet) << "oops,no media sync";
        return;
    }
    c.fmtModel->flushWithMediaType(m_catalogue, mediaType);
    const QString name = m_mediaSyc->strFmtName();
    // rowOfTitle gives -1 when the item's format name has no profile row, which leaves the pop-up
    // with no selection.
    c.pBtnFormat->setCurrentIndex(c.fmtModel->rowOfTitle(name));
    // A name that no entry stands for stays the pop-up's title.
    c.pBtnFormat->setPlaceholderText(name);
}

QString FormatSettingWndCtl::formatTitle() const
{
    // With no row chosen, the item's stored name is the title, so a name outside the menu is
    // written back unchanged.
    if (c.pBtnFormat->currentIndex() < 0)
        return m_mediaSyc ? m_mediaSyc->strFmtName() : QString();
    return c.fmtModel->titleAt(c.pBtnFormat->currentIndex());
}

// ---- Applying a profile to the controls -----------------------------------------------

void FormatSettingWndCtl::pFormatBtnDown()
{
    const QString title = formatTitle();
    const bool iBooks = title == kIBooksAuthorTitle;
    // The iBooks Author format shows the profile box in place of the video and audio boxes.
    c.boxAudio->setVisible(!iBooks);
    c.boxVideo->setVisible(!iBooks);
    c.boxProfile->setVisible(iBooks);
    if (iBooks) {
        // The one profile of this format is the catalogue's own.
        c.pBtnProfile->clear();
        c.pBtnProfile->addItem(kIBooksAuthorTitle);
        // A stored profile name that is not in the list gives index -1, so no entry is selected.
        if (m_mediaSyc && !m_mediaSyc->strProfileName().isEmpty())
            c.pBtnProfile->setCurrentIndex(c.pBtnProfile->findText(m_mediaSyc->strProfileName()));
        profilePBtnDown();
    }

    const QVariantMap profile = m_catalogue.fmtDictionaryWitName(title);
    const int type = FormatUtils::formatType(profile);
    flushParamSettingWithFmtType(type);
    // The extension is kept for writeInto, which sets it on the item.
    m_strCurExtName = profile.value(QStringLiteral("ext")).toString();
    // The boxes are cleared before they are filled, because fillBox only appends.
    clearAllFormatInfo(m_mediaSyc);
    // The video boxes stay empty for an audio-only profile.
    if (type != KTDestFmtTypeAudioOnly) {
        fillBox(c.pCombVCodec, profile, "vcodec");
        fillBox(c.pCombVBitrate, profile, "vbitrate");
        fillBox(c.pCombFps, profile, "framerate");
        fillBox(c.pCombResolution, profile, "resolution");
    }
    fillBox(c.pCombACodec, profile, "acodec");
    fillBox(c.pCombABitrate, profile, "abitrate");
    fillBox(c.pCombSamplerate, profile, "samplerate");
    // This runs after the boxes are filled, so the shown rate is worked out from the new profile's
    // values.
    showSameQualityRate();
}

void FormatSettingWndCtl::profilePBtnDown()
{
    const QVariantMap profile = m_catalogue.fmtDictionaryWitName(c.pBtnProfile->currentText());
    const QImage image = FormatUtils::profileImage(profile.value(QStringLiteral("image")).toString());
    // A missing picture clears the view.
    c.profileImgView->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
}

void FormatSettingWndCtl::flushParamSettingWithFmtType(int fmtType)
{
    const bool video = fmtType != KTDestFmtTypeAudioOnly;
    for (QWidget* control : {static_cast<QWidget*>(c.pCombVCodec), static_cast<QWidget*>(c.pCombResolution),
                             static_cast<QWidget*>(c.pCombFps)})
        control->setEnabled(video);
    for (QAbstractButton* cell : c.mtrxBitrate->buttons())
        cell->setEnabled(video);
    // The bit-rate box is enabled only for a video profile with the custom choice checked.
    c.pCombVBitrate->setEnabled(video && c.mtrxBitrate->checkedId() != FormatSettingControls::SameQualityTag);
}

void FormatSettingWndCtl::clearAllFormatInfo(const KTMediaPtr&)
{
    // Every list is emptied, also the video ones of an audio-only source:
    // refilling them must not add a second copy of each entry.
    for (QComboBox* box : {c.pCombVCodec, c.pCombVBitrate, c.pCombFps, c.pCombResolution, c.pCombACodec, c.pCombABitrate,
                           c.pCombSamplerate})
        box->clear();
}

// ---- The bit-rate choice -------------------------------------------------------------

void FormatSettingWndCtl::configureMtrixBitrate()
{
    if (!m_mediaSyc)
        return;
    showValue(c.pCombVBitrate, FormatSettingValues::shownWhole(m_mediaSyc->dVOBitrate()));
    const bool same = m_mediaSyc->bSampeQuality();
    // The group is exclusive, so checking one button unchecks the other. setChecked sends no
    // clicked signal, so bitrateOptionDown doesn't run here.
    c.mtrxBitrate->button(same ? FormatSettingControls::SameQualityTag : FormatSettingControls::BitrateBoxTag)->setChecked(true);
    c.pCombVBitrate->setEnabled(!same);
}

void FormatSettingWndCtl::bitrateOptionDown()
{
    const bool same = c.mtrxBitrate->checkedId() == FormatSettingControls::SameQualityTag;
    c.pCombVBitrate->setEnabled(!same);
    // The choice is written onto the item at once rather than at Done, so Cancel doesn't undo it.
    if (m_mediaSyc)
        m_mediaSyc->setBSampeQuality(same);
    showSameQualityRate();
}

void FormatSettingWndCtl::showSameQualityRate()
{
    // Only a video source with same quality checked gets a computed rate.
    if (!m_mediaSyc || m_mediaSyc->eumMediaType() == MVMediaTypeAudio
        || c.mtrxBitrate->checkedId() != FormatSettingControls::SameQualityTag)
        return;
    const FormatSettingValues values = currentValues();
    if (FormatUtils::formatType(m_catalogue.fmtDictionaryWitName(values.fmtTitle)) == KTDestFmtTypeAudioOnly)
        return;
    // What Done would write, worked out on a copy of the item.
    const KTMediaPtr outcome = m_mediaSyc->copy();
    outcome->setBSampeQuality(true);
    // Running writeInto on a copy with the flag forced on gives the rate Done would write, without
    // touching the real item.
    values.writeInto(outcome, m_catalogue);
    showValue(c.pCombVBitrate, FormatSettingValues::shownWhole(outcome->dVOBitrate()));
}

// ---- The resolution check ---------------------------------------------------------------

void FormatSettingWndCtl::controlTextDidChange()
{
    // When no good size has been recorded yet, the item's stored resolution is the fallback.
    if (m_strLastCorrectRes.isEmpty() && m_mediaSyc)
        m_strLastCorrectRes = m_mediaSyc->strOResolution();
    // Example: "640*480" passes, while "640" or "640*480*2" brings up the alert and restores the
    // last good text.
    if (!FormatSettingValues::isResolutionText(c.pCombResolution->currentText())) {
        qCInfo(lcFormatSheet) << "input Res Error!";
        if (m_alerts)
            m_alerts->present(this, {tr("input right format"), tr("Like this 640*480"), QString(), {tr("OK")}});
        // setEditText sends no textEdited signal, so restoring the text doesn't run this check
        // again.
        c.pCombResolution->setEditText(m_strLastCorrectRes);
    }
    m_strLastCorrectRes = c.pCombResolution->currentText();
}

// ---- Writing the item and ending ------------------------------------------------------------

FormatSettingValues FormatSettingWndCtl::currentValues() const
{
    FormatSettingValues values;
    values.fmtTitle = formatTitle();
    values.vCodec = c.pCombVCodec->currentText();
    values.resolution = c.pCombResolution->currentText();
    values.vBitrate = c.pCombVBitrate->currentText();
    values.fps = c.pCombFps->currentText();
    values.aCodec = c.pCombACodec->currentText();
    values.aBitrate = c.pCombABitrate->currentText();
    values.sampleRate = c.pCombSamplerate->currentText();
    values.extName = m_strCurExtName;
    // The value is -1 when the aspect pop-up shows no entry, and writeInto then leaves the item's
    // option as it is.
    values.aspectIndex = c.pBtnAspect->currentIndex();
    return values;
}

bool FormatSettingWndCtl::refuseInvalidValues()
{
    // Without an item there is nothing to check, so nothing is refused.
    if (!m_mediaSyc)
        return false;
    const QString invalid = currentValues().invalidValue(*m_mediaSyc, m_catalogue);
    if (invalid.isEmpty())
        return false;
    qCInfo(lcFormatSheet) << "refused:" << invalid;
    if (m_alerts)
        m_alerts->present(this, {tr("This value cannot be used"), invalid, QString(), {tr("OK")}});
    return true;
}

bool FormatSettingWndCtl::finishedSettings()
{
    // Nothing is written while a value is refused.
    if (refuseInvalidValues())
        return false;
    currentValues().writeInto(m_mediaSyc, m_catalogue);
    return true;
}

void FormatSettingWndCtl::doneDown()
{
    // Nothing is stored, and the sheet stays, while a value is refused.
    if (refuseInvalidValues())
        return;
    // Any state other than unchecked, partly checked included, stores the defaults.
    if (c.btnChkDefault->checkState() != Qt::Unchecked && m_mediaSyc) {
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        const QString title = formatTitle();
        if (title == kIBooksAuthorTitle) {
            defaults.setObject(QLatin1String(SettingsKeys::DefaultProfileKey), c.pBtnProfile->currentText());
            defaults.setObject(QLatin1String(SettingsKeys::UseIBooksAuthor), true);
        } else {
            // New files take the default of their own kind of source, which
            // is the kind of this item.
            const char* key = m_mediaSyc->eumMediaType() == MVMediaTypeAudio
                ? SettingsKeys::AppDefaultAudioCodecNameKey
                : SettingsKeys::AppDefaultVideoCodecNameKey;
            defaults.setObject(QLatin1String(key), title);
            defaults.setObject(QLatin1String(SettingsKeys::UseIBooksAuthor), false);
        }
        defaults.synchronize();
    }
    // The values were checked above, so the check inside finishedSettings passes again and the
    // values are written.
    finishedSettings();
    accept();
}

void FormatSettingWndCtl::cancelDown()
{
    // The item keeps what it held, apart from a same-quality flag already changed by
    // bitrateOptionDown.
    reject();
}

void FormatSettingWndCtl::prevDown()
{
    // The item is written before the delegate moves to another one, and a refused value keeps the
    // sheet on this item.
    if (!finishedSettings())
        return;
    // sender() here is the Previous button whose clicked signal ran this slot.
    if (m_delegate)
        m_delegate->formatWndPrevDown(sender());
}

void FormatSettingWndCtl::nextDown()
{
    if (!finishedSettings())
        return;
    if (m_delegate)
        m_delegate->formatWndNextDown(sender());
}
