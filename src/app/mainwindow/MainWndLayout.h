#pragma once

class MainPreviewCtl;
class MVPathLabel;
class QLabel;
class QMainWindow;
class QPushButton;
class QWidget;
class VCMediaInfoViewCtl;
class VCSegmentedControl;

// How the main window's widgets sit: the list beside a column with the
// preview (its box over its control bar) above the selected item's facts,
// and under both a bar with the commands, the status text, the output
// folders and the convert button. Making one makes those widgets on the
// window, sets them as its central widget and hands the controller the ones
// it drives; the controller wires them.
struct MainWndLayout {
    MainWndLayout(QMainWindow* window, QWidget* list, MainPreviewCtl* preview);

    VCMediaInfoViewCtl* infoCtl = nullptr;
    VCSegmentedControl* segmentCtl = nullptr;
    QLabel* lblBottomInfo = nullptr;
    MVPathLabel* lblVOutputFolder = nullptr;
    MVPathLabel* lblAOutputFolder = nullptr;
    QPushButton* btnConvert = nullptr;

private:
    static QWidget* makePreviewColumn(QWidget* window, MainPreviewCtl* preview, QWidget* mediaInfo);
};
