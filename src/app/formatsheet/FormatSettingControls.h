#pragma once

class FormatMenuModel;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QGroupBox;
class QLabel;
class QPushButton;
class QWidget;

// The format sheet's controls, made and laid out on the sheet; the sheet
// wires them. Each carries its field's name as its object name.
struct FormatSettingControls {
    // The bit-rate choice's two cells.
    enum BitrateTag { SameQualityTag = 0, BitrateBoxTag = 1 };

    void build(QDialog* sheet);

    FormatMenuModel* fmtModel = nullptr;
    QComboBox* pBtnFormat = nullptr;
    QLabel* lblTitle = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDone = nullptr;
    QComboBox* pCombVCodec = nullptr;
    QComboBox* pCombResolution = nullptr;
    QComboBox* pCombVBitrate = nullptr;
    QComboBox* pCombFps = nullptr;
    QButtonGroup* mtrxBitrate = nullptr;
    QComboBox* pCombACodec = nullptr;
    QComboBox* pCombSamplerate = nullptr;
    QComboBox* pCombABitrate = nullptr;
    QLabel* lblOrigenAudioInfo = nullptr;
    QLabel* lblOrigenVideoInfo = nullptr;
    QGroupBox* boxAudio = nullptr;
    QGroupBox* boxVideo = nullptr;
    QGroupBox* boxProfile = nullptr;
    QLabel* profileImgView = nullptr;
    QComboBox* pBtnProfile = nullptr;
    QCheckBox* btnChkDefault = nullptr;
    QComboBox* pBtnAspect = nullptr;

private:
    QGroupBox* buildVideoBox(QWidget* sheet);
    QGroupBox* buildAudioBox(QWidget* sheet);
    QGroupBox* buildProfileBox(QWidget* sheet);
};
