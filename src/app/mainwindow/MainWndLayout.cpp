/*
 * Builds the main window's widget tree and makes it the window's central widget. The list and the
 * preview column share a horizontal splitter, and a bottom bar holds the segmented commands, the
 * status label, the two output folder labels and the convert button. Every widget is parented to
 * the window. The fields keep only the widgets the controller drives. The folder labels get their
 * paths once, from the saved settings, when the layout is built.
 */
#include "MainWndLayout.h"

#include "MVPathLabel.h"
#include "MVTableCellView.h"
#include "MainPreviewCtl.h"
#include "PlayCtlBarView.h"
#include "PlayerBoxView.h"
#include "SettingsKeys.h"
#include "UserDefaults.h"
#include "VCMediaInfoViewCtl.h"
#include "VCSegmentedControl.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The texts keep the window's translation context.
QString tr(const char* text)
{
    // Looking texts up under the controller's context means one set of translations serves both
    // this file and the controller's own tr() calls.
    return QCoreApplication::translate("MainWndController", text);
}

} // namespace

MainWndLayout::MainWndLayout(QMainWindow* window, QWidget* list, MainPreviewCtl* preview)
{
    // The info view sits in a named container with no margins, so the preview column can stack it
    // under the player with its own stretch factor.
    infoCtl = new VCMediaInfoViewCtl(window);
    auto* viewMediaInfo = new QWidget(window);
    viewMediaInfo->setObjectName(QStringLiteral("_viewMediaInfo"));
    auto* infoLayout = new QVBoxLayout(viewMediaInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(infoCtl);

    // The list takes the larger share and never gets too narrow for its
    // rows' names; the preview gives way first.
    list->setMinimumWidth(MVTableCellView::kMinRowWidth + 24);
    // The list goes first (index 0) and the preview column second, which is the order the stretch
    // factors and sizes below refer to.
    auto* splitter = new QSplitter(Qt::Horizontal, window);
    splitter->setObjectName(QStringLiteral("mainSplitter"));
    splitter->addWidget(list);
    splitter->addWidget(makePreviewColumn(window, preview, viewMediaInfo));
    // With collapsing turned off, dragging the handle can never shrink either pane to zero width.
    splitter->setChildrenCollapsible(false);
    // Extra width is shared 3:2 between the list and the preview. The starting sizes of 600 and
    // 400 keep the same proportion.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({600, 400});

    // Momentary segments act as push buttons and do not stay selected. The fixed width of 440
    // leaves room for all four labels whatever the window's width.
    segmentCtl = new VCSegmentedControl({tr("Add"), tr("Delete"), tr("Clear"), tr("Show in Folder")}, window);
    segmentCtl->setObjectName(QStringLiteral("_segmentCtl"));
    segmentCtl->setMomentary(true);
    segmentCtl->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    segmentCtl->setFixedWidth(440);
    lblBottomInfo = new QLabel(window);
    lblBottomInfo->setObjectName(QStringLiteral("_lblBottomInfo"));
    // Plain text keeps file names in the status line from being read as markup.
    lblBottomInfo->setTextFormat(Qt::PlainText);

    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // Makes a path label on the window, gives it its object name and fills it with the stored
    // folder.
    auto folderLabel = [window](const char* name, const QString& folder) {
        auto* label = new MVPathLabel(window);
        label->setObjectName(QLatin1String(name));
        label->setPath(folder);
        return label;
    };
    lblVOutputFolder = folderLabel("_lblVOutputFolder",
                                   defaults.stringForKey(QLatin1String(SettingsKeys::AppVideoOutputFolderKey)));
    lblAOutputFolder = folderLabel("_lblAOutputFolder",
                                   defaults.stringForKey(QLatin1String(SettingsKeys::AppAudioOutputFolderKey)));
    auto* folders = new QVBoxLayout;
    folders->setSpacing(0);
    folders->addWidget(lblVOutputFolder);
    folders->addWidget(lblAOutputFolder);
    btnConvert = new QPushButton(tr("Convert"), window);
    btnConvert->setObjectName(QStringLiteral("btnConvert"));
    btnConvert->setToolTip(tr("Start Convert"));

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(segmentCtl);
    // A stretch of 1 gives the status label all spare width, which pushes the folder labels and
    // the convert button to the right edge.
    bottom->addWidget(lblBottomInfo, 1);
    bottom->addLayout(folders);
    bottom->addWidget(btnConvert);
    auto* central = new QWidget(window);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(splitter, 1);
    layout->addLayout(bottom);
    window->setCentralWidget(central);
}

// The right-hand column: the preview with its control bar at the top, the
// facts of the selected item under it.
QWidget* MainWndLayout::makePreviewColumn(QWidget* window, MainPreviewCtl* preview, QWidget* mediaInfo)
{
    auto* column = new QWidget(window);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PlayerBoxView* box = preview->boxPlayer();
    // The 320 by 180 minimum keeps a 16:9 picture visible however far the splitter is dragged.
    box->setMinimumSize(320, 180);
    // The player box and the info view split the column's height 3:2. The control bar between them
    // has no stretch and keeps its own height.
    layout->addWidget(box, 3);
    layout->addWidget(preview->playCtlView());
    layout->addSpacing(6);
    layout->addWidget(mediaInfo, 2);
    return column;
}
