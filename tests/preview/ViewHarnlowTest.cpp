/*
 * Checks two ViewHarnlow helpers on plain widgets: hw_removeAllSubviews deletes every widget child
 * with its own children but leaves other child objects, and imageWithSubviews renders a view with
 * its children at the device pixel ratio.
 */
#include "MyStyledView.h"
#include "ViewHarnlow.h"

#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

TEST(ViewHarnlow, RemoveAllSubviewsDeletesEveryChildWidget)
{
    QWidget view;
    QPointer<QWidget> first = new QWidget(&view);
    QPointer<QWidget> second = new QWidget(&view);
    QPointer<QWidget> grandChild = new QWidget(second);
    QPointer<QTimer> timer = new QTimer(&view); // not a subview

    // QPointer turns null when its object is deleted, so these checks see the deletions without
    // touching freed memory.
    ViewHarnlow::hw_removeAllSubviews(&view);
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(grandChild.isNull());
    EXPECT_FALSE(timer.isNull());
    EXPECT_TRUE(view.findChildren<QWidget*>().isEmpty());

    ViewHarnlow::hw_removeAllSubviews(&view); // nothing left: nothing happens
    ViewHarnlow::hw_removeAllSubviews(nullptr);
}

TEST(ViewHarnlow, ImageWithSubviewsShowsTheChildren)
{
    MyStyledView view;
    view.resize(40, 30);
    view.setBackgroundColor(Qt::blue);
    auto* child = new MyStyledView(&view);
    // The child covers x 10..17 and y 5..10, so (12, 7) lies inside it and (19, 7) just to its
    // right.
    child->setGeometry(10, 5, 8, 6);
    child->setBackgroundColor(Qt::red);

    const QImage image = ViewHarnlow::imageWithSubviews(&view);
    const double ratio = image.devicePixelRatio();
    EXPECT_EQ(image.size(), QSize(40, 30) * ratio);
    EXPECT_EQ(image.pixelColor(QPoint(12, 7) * ratio), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(QPoint(2, 2) * ratio), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(QPoint(19, 7) * ratio), QColor(Qt::blue));
    EXPECT_TRUE(ViewHarnlow::imageWithSubviews(nullptr).isNull());
}
