#pragma once

class MVImageButton;
class PlayerBoxView;
class QDialog;
class QLabel;
class QListView;
class QPushButton;
class QSlider;
class QWidget;
class SplitSliderView;
class VLTimeEditView;

// The edit sheet's widgets, laid out: the list on the left; the title, the
// player, the time line with its buttons and time fields, and the crop and
// watermark controls on the right. Every widget is named after its field.
struct TCRWindowLayout {
    PlayerBoxView* boxPlayer = nullptr;
    QWidget* playerEmptyView = nullptr; // what the box shows without a player
    QListView* tbView = nullptr;
    QLabel* lblMediaTitle = nullptr;
    QPushButton* btnSplit = nullptr;
    MVImageButton* btnPlay = nullptr;
    MVImageButton* btnPrev = nullptr;
    MVImageButton* btnNext = nullptr;
    SplitSliderView* viewSplit = nullptr;
    QLabel* lblCurTime = nullptr;
    VLTimeEditView* timeViewStartTime = nullptr;
    VLTimeEditView* timeViewEndTime = nullptr;
    VLTimeEditView* timeViewTrimedLength = nullptr;
    VLTimeEditView* timeViewSplitPoint = nullptr;
    QPushButton* btnJumpStart = nullptr;
    QPushButton* btnJumpEnd = nullptr;
    QPushButton* btnTrimReset = nullptr;
    QPushButton* btnDone = nullptr;
    QSlider* sliderVolume = nullptr;

    // Builds the widgets into the window, with the crop and watermark
    // controls (made elsewhere) in tabs under the time line.
    static TCRWindowLayout build(QDialog* window, QWidget* cropView, QWidget* waterMarkView);
};
