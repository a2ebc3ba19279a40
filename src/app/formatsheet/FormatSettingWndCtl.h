#pragma once

#include "AlertPresenter.h"
#include "FormatSettingControls.h"
#include "FormatSettingValues.h"
#include "KTMedia.h"

#include <QDialog>

class FormatSettingWndDelegate;
class FormatUtils;
class QComboBox;

// The format sheet: edits the output settings of one item of the main list.
// The user picks a profile of the catalogue in the format pop-up, tunes the
// codecs, size, bit rates, frame rate, sample rate and aspect that it
// proposes, may keep the profile as the default for new files, and may step
// to the previous or next item. The item is written on Done and on each step
// (and the same-quality choice at once); Cancel writes nothing. A value
// outside what the output takes keeps the sheet where it is, with an alert.
class FormatSettingWndCtl : public QDialog {
    Q_OBJECT
public:
    // The "iBooks Author" format: its parameters are not shown, only a
    // profile pop-up and the profile's picture.
    static const QString kIBooksAuthorTitle;

    explicit FormatSettingWndCtl(AlertPresenter* alerts, QWidget* parent = nullptr,
                                 const FormatUtils* catalogue = nullptr);
    ~FormatSettingWndCtl() override;

    // The last sheet made; none before the first.
    static FormatSettingWndCtl* sharedFormatSettingWndCtl();

    KTMediaPtr mediaSyc() const { return m_mediaSyc; }
    // Takes the item and shows it in every control.
    void setMediaSyc(const KTMediaPtr& media);
    FormatSettingWndDelegate* delegate() const { return m_delegate; }
    void setDelegate(FormatSettingWndDelegate* delegate) { m_delegate = delegate; }

    void flushInterfaceWithMedia(const KTMediaPtr& media);
    void flushFmtMenuWithMeidaType(int mediaType);
    // Applies the format pop-up's profile to the controls (not to the item).
    void pFormatBtnDown();
    void flushParamSettingWithFmtType(int fmtType);
    void clearAllFormatInfo(const KTMediaPtr& media);
    void configureMtrixBitrate();
    // The user's same-quality choice, written into the item at once.
    void bitrateOptionDown();
    // Shows the picture of the profile that the profile pop-up shows.
    void profilePBtnDown();
    // The resolution check, run on the user's typing in the resolution box.
    void controlTextDidChange();
    // Writes the controls into the item. A value the output cannot take is
    // refused with an alert naming the allowed range: then nothing is
    // written and the answer is false.
    bool finishedSettings();

    void doneDown();
    void cancelDown();
    void prevDown();
    void nextDown();

    QString strLastCorrectRes() const { return m_strLastCorrectRes; }
    void setStrLastCorrectRes(const QString& text) { m_strLastCorrectRes = text; }
    QString strCurExtName() const { return m_strCurExtName; }
    // The format pop-up's title: its chosen profile, or the item's own format
    // name while no entry stands for it.
    QString formatTitle() const;
    // The controls' texts, as finishedSettings writes them.
    FormatSettingValues currentValues() const;

private:
    void wireControls();
    // With same quality chosen, the (disabled) bit-rate box shows the rate
    // the file gets with the size, frame rate and codec the sheet shows.
    void showSameQualityRate();
    // Shows the alert for the first value the output cannot take; true then.
    bool refuseInvalidValues();
    void fillBox(QComboBox* box, const QVariantMap& profile, const char* key);

    const FormatUtils& m_catalogue;
    AlertPresenter* m_alerts;
    FormatSettingWndDelegate* m_delegate = nullptr;
    KTMediaPtr m_mediaSyc;
    QString m_strCurExtName;
    QString m_strLastCorrectRes;

    FormatSettingControls c; // the outlets
};
