#pragma once

#include <QPointer>

class MVColorWell;
class MyImageView;
class MyStepTxtField;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// How the edit sheet's crop and watermark controls sit: the crop types over
// the two sizes and a reset, and the watermark's kind, text, size, colours,
// picture, position and opacity. Making one makes both groups (parentless
// until the sheet lays them out) with their names and starting values; the
// controller wires them.
struct CropWaterMarkViews {
    // The opacity slider works in hundredths.
    static constexpr int kAlphaSteps = 100;

    CropWaterMarkViews();

    QPointer<QWidget> cropView;
    QPointer<QWidget> waterMarkView;
    QButtonGroup* mtrixCropMode = nullptr;
    QPushButton* btnCropReset = nullptr;
    QLabel* lblCropedSize = nullptr;
    QLabel* lblOrigenSize = nullptr;
    QButtonGroup* mtrixWMOption = nullptr;
    QLineEdit* lblWMText = nullptr;
    MyStepTxtField* lblWMTextSize = nullptr;
    QSpinBox* stepperWMTextSize = nullptr;
    MVColorWell* colorWMText = nullptr;
    MVColorWell* colorWMTextBg = nullptr;
    QCheckBox* btnWMTextBgColor = nullptr;
    QPushButton* btnWMBrowse = nullptr;
    MyImageView* imgViewWM = nullptr;
    QComboBox* pBtnWMLocation = nullptr;
    QSlider* sliderWMTAlpha = nullptr;
    QLabel* lblTransValue = nullptr;
    QPushButton* btnWMReset = nullptr;

    // The watermark's controls, all of them (an audio item has none).
    void setWaterMarkEnabled(bool enabled);
    // The text's controls for a text mark, the picture's for a picture.
    void applyKindRule();

private:
    void buildCropView();
    void buildWaterMarkView();
};
