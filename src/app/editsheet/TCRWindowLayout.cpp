/*
 * Builds the edit sheet's widgets and lays them out in the window: a fixed-width list on the left,
 * and on the right a column with the title, the player box, the split slider, the playback bar,
 * the time fields, the crop and watermark tabs, and Done. build creates each widget, names the
 * ones kept in the returned struct, and stores their pointers there. The window comes to own them
 * once the root layout is installed on it. The list draws its rows through a delegate that takes
 * each item's picture from the model and has the paint cache scale it.
 */
#include "TCRWindowLayout.h"

#include "MVImageButton.h"
#include "MediaListModel.h"
#include "MyStyledView.h"
#include "PaintCache.h"
#include "PlayerBoxView.h"
#include "SplitSliderView.h"
#include "VLTimeEditView.h"

#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Sets the Qt object name and returns the same pointer, so a widget can be created, named and
// stored in one expression.
template <class T> T* named(T* widget, const char* name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// A named image button whose normal and pressed images are given by name, with its tooltip set.
MVImageButton* imageButton(const char* name, const char* image, const char* pressed, const QString& tip)
{
    auto* button = named(new MVImageButton, name);
    button->setImages(QLatin1String(image), QLatin1String(pressed));
    button->setToolTip(tip);
    return button;
}

// Plain text, so a caption or title that holds markup characters is shown as typed rather than
// rendered as rich text.
QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Rows with the thumbnail scaled to the list's icon size (a picture as
// decoration is otherwise drawn at its own size). An item without one shows
// its kind's icon in its place, and every row keeps room for the picture:
// the list's rows all take the size of one of them.
class ThumbnailRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    // The base class fills in the text and any decoration. The decoration size is then set to the
    // view's icon size, the decoration flag is forced on so every row reserves that space, and the
    // icon is rebuilt from the model's picture role.
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The option's widget may be missing or may not be an item view; in that case the fallback
        // is the same 64 by 40 that build gives tbView.
        const auto* view = qobject_cast<const QAbstractItemView*>(option->widget);
        option->decorationSize = view ? view->iconSize() : QSize(64, 40);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->icon = QIcon();
        const QImage picture = index.data(MediaListModel::PictureRole).value<QImage>();
        if (!picture.isNull()) {
            // Scaled once and kept, not on every paint.
            const qreal ratio = option->widget ? option->widget->devicePixelRatioF() : 1.0;
            // The picture is fitted inside the decoration size keeping its aspect ratio: a 1920 by
            // 1080 picture in 64 by 40 becomes 64 by 36. The widget's device pixel ratio (1
            // without a widget) is passed along with it.
            option->icon = QIcon(PaintCache::scaledPicture(
                picture, picture.size().scaled(option->decorationSize, Qt::KeepAspectRatio), ratio));
        }
    }
};

} // namespace

// Widgets are created without parents; adding them to layouts that end up under the window's root
// layout reparents them to the window, so the returned pointers live as long as the window does.
TCRWindowLayout TCRWindowLayout::build(QDialog* window, QWidget* cropView, QWidget* waterMarkView)
{
    TCRWindowLayout w;

    w.tbView = named(new QListView, "tbView");
    w.tbView->setSelectionMode(QAbstractItemView::SingleSelection);
    w.tbView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w.tbView->setDragDropMode(QAbstractItemView::NoDragDrop);
    w.tbView->setIconSize(QSize(64, 40));
    w.tbView->setItemDelegate(new ThumbnailRowDelegate(w.tbView));
    // With uniform sizes the view measures a single row and uses that size for all of them; the
    // delegate's forced decoration keeps the rows the same height.
    w.tbView->setUniformItemSizes(true);
    w.tbView->setTextElideMode(Qt::ElideMiddle);
    w.tbView->setFixedWidth(220);

    w.lblMediaTitle = named(caption(QString()), "lblMediaTitle");
    QFont titleFont = w.lblMediaTitle->font();
    titleFont.setBold(true);
    w.lblMediaTitle->setFont(titleFont);

    w.boxPlayer = named(new PlayerBoxView, "boxPlayer");
    // Small enough for the sheet to fit a 1024 by 768 screen; the picture
    // grows with the sheet.
    w.boxPlayer->setMinimumSize(320, 180);
    w.boxPlayer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* empty = named(new MyStyledView, "playerEmptyView");
    empty->setBackgroundColor(QColor(0x20, 0x20, 0x20));
    w.playerEmptyView = empty;
    w.boxPlayer->setContentView(empty);

    w.viewSplit = named(new SplitSliderView, "viewSplit");
    w.viewSplit->setMinimumHeight(36);

    w.btnPrev = imageButton("btnPrev", "PrevNormal", "PrevHigh", QObject::tr("Previous item"));
    w.btnPlay = imageButton("btnPlay", "PlayNormal", "PlayHigh", QObject::tr("Play/Pause"));
    w.btnNext = imageButton("btnNext", "NextNormal", "NextHigh", QObject::tr("Next item"));
    w.lblCurTime = named(caption(QString()), "lblCurTime");
    w.lblCurTime->setStyleSheet(QStringLiteral("color: white"));
    w.btnSplit = named(new QPushButton(QObject::tr("Split")), "btnSplit");
    w.btnSplit->setToolTip(QObject::tr("Split media to parts from current position"));
    w.sliderVolume = named(new QSlider(Qt::Horizontal), "sliderVolume");
    // The volume slider runs from 0 to 128 and starts at its top value.
    w.sliderVolume->setRange(0, 128);
    w.sliderVolume->setValue(128);
    w.sliderVolume->setFixedWidth(100);
    w.sliderVolume->setToolTip(QObject::tr("Volume"));

    // The playback buttons' images are drawn for a dark bar.
    auto* bar = new MyStyledView;
    bar->setBackgroundColor(QColor(0x45, 0x45, 0x45));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(6, 2, 10, 2);
    barLayout->addWidget(w.btnPrev);
    barLayout->addWidget(w.btnPlay);
    barLayout->addWidget(w.btnNext);
    barLayout->addSpacing(8);
    barLayout->addWidget(w.lblCurTime);
    auto* controls = new QHBoxLayout;
    controls->addWidget(bar);
    controls->addStretch(1);
    controls->addWidget(w.btnSplit);
    controls->addSpacing(8);
    controls->addWidget(caption(QObject::tr("Volume")));
    controls->addWidget(w.sliderVolume);

    // All four time fields share one fixed size, so the grid columns that hold them line up.
    auto timeView = [](const char* name) {
        auto* view = named(new VLTimeEditView, name);
        view->setFixedSize(96, 24);
        return view;
    };
    w.timeViewStartTime = timeView("timeViewStartTime");
    w.timeViewEndTime = timeView("timeViewEndTime");
    w.timeViewTrimedLength = timeView("timeViewTrimedLength");
    w.timeViewSplitPoint = timeView("timeViewSplitPoint");
    w.btnJumpStart = named(new QPushButton(QObject::tr("Go to Start")), "btnJumpStart");
    w.btnJumpEnd = named(new QPushButton(QObject::tr("Go to End")), "btnJumpEnd");
    w.btnTrimReset = named(new QPushButton(QObject::tr("Reset")), "btnTrimReset");
    w.btnTrimReset->setToolTip(QObject::tr("Keep the whole part"));

    auto* times = new QGridLayout;
    times->addWidget(caption(QObject::tr("Start")), 0, 0);
    times->addWidget(w.timeViewStartTime, 0, 1);
    times->addWidget(w.btnJumpStart, 0, 2);
    times->addWidget(caption(QObject::tr("End")), 0, 3);
    times->addWidget(w.timeViewEndTime, 0, 4);
    times->addWidget(w.btnJumpEnd, 0, 5);
    times->addWidget(caption(QObject::tr("Length")), 1, 0);
    times->addWidget(w.timeViewTrimedLength, 1, 1);
    times->addWidget(caption(QObject::tr("Position")), 1, 3);
    times->addWidget(w.timeViewSplitPoint, 1, 4);
    times->addWidget(w.btnTrimReset, 1, 5);
    // Column 6 is empty and takes all the extra width, so the fields and buttons keep their
    // natural sizes on the left.
    times->setColumnStretch(6, 1);

    auto* tabs = named(new QTabWidget, "tabCropWaterMark");
    // addTab reparents the crop and watermark views to the tab widget, which from then on owns
    // them.
    tabs->addTab(cropView, QObject::tr("Crop"));
    tabs->addTab(waterMarkView, QObject::tr("Watermark"));

    w.btnDone = named(new QPushButton(QObject::tr("Done")), "btnDone");
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(w.btnDone);

    auto* right = new QVBoxLayout;
    right->addWidget(w.lblMediaTitle);
    // Stretch 1 gives the player box all spare height; the other rows keep their natural height.
    right->addWidget(w.boxPlayer, 1);
    right->addWidget(w.viewSplit);
    right->addLayout(controls);
    right->addLayout(times);
    right->addWidget(tabs);
    right->addLayout(bottom);

    // Return ends a typed time; it must not end the sheet too.
    for (QPushButton* button : {w.btnSplit, w.btnJumpStart, w.btnJumpEnd, w.btnTrimReset, w.btnDone})
        button->setAutoDefault(false);

    auto* root = new QHBoxLayout(window);
    root->addWidget(w.tbView);
    // The list keeps its fixed width, and the right-hand column takes all extra width.
    root->addLayout(right, 1);
    return w;
}
