/*
 * Tests KTPlayerActionView, which turns mouse, enter, leave and key events into calls on a
 * P_PlayerViewAction delegate. Also tests KTVideoPlayView, which keeps the mouse for its crop tool
 * when cropping in edit mode. RecordingAction logs each call's name and the view it was given.
 * KeysOnly overrides only the key calls, to show that a delegate may leave the others out.
 */
#include "KTPlayerActionView.h"
#include "KTVideoPlayView.h"
#include "P_PlayerViewAction.h"
#include "PlayViewTestKit.h"

#include <QKeyEvent>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>

using namespace playkit;

namespace {

class RecordingAction : public P_PlayerViewAction {
public:
    void mouseDoubleClickedOnPlayerView() override { log << "double"; }
    void mouseDownOnPlayerViewEvent(KTPlayerActionView* v, QMouseEvent* e) override { note("down", v, e); }
    void mouseMovedOnPlayerViewEvent(KTPlayerActionView* v, QMouseEvent* e) override { note("moved", v, e); }
    void mouseDraggedOnPlayerViewEvent(KTPlayerActionView* v, QMouseEvent* e) override { note("dragged", v, e); }
    void mouseUpOnPlayerViewEvent(KTPlayerActionView* v, QMouseEvent* e) override { note("up", v, e); }
    void mouseEnteredPlayerViewEvent(KTPlayerActionView* v, QEvent* e) override { note("entered", v, e); }
    void mouseExitedPlayerViewEvent(KTPlayerActionView* v, QEvent* e) override { note("exited", v, e); }
    void mouseEnterCtlPlayerViewEvent(KTPlayerActionView* v, QEvent* e) override { note("enterCtl", v, e); }
    void escKeyDown() override { log << "esc"; }
    void spaceKeyDown() override { log << "space"; }

    // Logs the call and its view, and fails the test if the event passed along is null.
    void note(const char* what, KTPlayerActionView* v, QEvent* e)
    {
        log << what;
        views << v;
        EXPECT_NE(e, nullptr);
    }
    QStringList log;
    QList<KTPlayerActionView*> views;
};

// Takes only the keys.
class KeysOnly : public P_PlayerViewAction {
public:
    void spaceKeyDown() override { ++keys; }
    void escKeyDown() override { ++keys; }
    int keys = 0;
};

// An event starts accepted, so the result shows whether the view kept it; the view must ignore a
// key to pass it on.
bool sendKey(QWidget& widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
    return event.isAccepted();
}

void leaveAt(KTPlayerActionView& view, QPointF viewPoint)
{
    // A leave event carries no position, so the view asks its pointer locator where the pointer
    // went; this locator answers with the given point mapped through widgetPoint.
    view.setPointerLocator([&view, viewPoint] { return widgetPoint(view, viewPoint); });
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&view, &leave);
}

} // namespace

TEST(KTPlayerActionView, MouseReachesTheDelegate)
{
    using Act = std::function<void(QWidget&)>;
    const struct {
        const char* name;
        Act act;
        QStringList log;
    } cases[] = {
        {"click", [](QWidget& w) { press(w, {50, 50}); release(w, {50, 50}); }, {"down", "up"}},
        {"double click",
         [](QWidget& w) {
             press(w, {50, 50});
             release(w, {50, 50});
             // The second press arrives as a double click and is logged only as "double", not as
             // another "down".
             doubleClick(w, {50, 50});
             release(w, {50, 50});
         },
         {"down", "up", "double", "up"}},
        {"hover", [](QWidget& w) { hover(w, {10, 10}); }, {"moved"}},
        {"drag", [](QWidget& w) { press(w, {10, 10}); drag(w, {20, 20}); release(w, {20, 20}); },
         {"down", "dragged", "up"}},
        {"right button is not ours",
         [](QWidget& w) {
             // Right-button presses and releases produce no delegate call at all.
             sendMouse(w, QEvent::MouseButtonPress, {10, 10}, Qt::RightButton, Qt::RightButton);
             sendMouse(w, QEvent::MouseButtonRelease, {10, 10}, Qt::RightButton, Qt::NoButton);
         },
         {}},
        {"enter",
         [](QWidget& w) {
             QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), w.mapToGlobal(QPointF(5, 5)));
             QApplication::sendEvent(&w, &enter);
         },
         {"entered"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KTPlayerActionView view;
        view.resize(200, 100);
        RecordingAction action;
        view.setActionDelegate(&action);
        c.act(view);
        EXPECT_EQ(action.log, c.log);
        for (KTPlayerActionView* v : action.views)
            EXPECT_EQ(v, &view);
    }
}

// Leaving near the left or bottom edge is leaving; leaving while the pointer
// is still over the view means a window in front took it.
TEST(KTPlayerActionView, LeavingTellsWhereThePointerWent)
{
    // Against a 200 by 100 view, a window in front is assumed only inside [2, 199) by [2, 99).
    // Anything below 2, at or past 199 or 99, or outside the view counts as leaving.
    const struct {
        QPointF at;
        QStringList log;
    } cases[] = {
        {{1.9, 50}, {"exited"}},   {{100, 1.5}, {"exited"}},  {{-20, 50}, {"exited"}},
        {{100, 50}, {"enterCtl"}}, {{2, 2}, {"enterCtl"}},    {{198.9, 98.9}, {"enterCtl"}},
        {{199, 50}, {"exited"}},   {{100, 99}, {"exited"}},   {{300, 50}, {"exited"}},
    };
    for (const auto& c : cases) {
        KTPlayerActionView view;
        view.resize(200, 100);
        RecordingAction action;
        view.setActionDelegate(&action);
        leaveAt(view, c.at);
        EXPECT_EQ(action.log, c.log) << c.at.x() << "," << c.at.y();
    }
}

TEST(KTPlayerActionView, SpaceAndEscAreAlwaysTakenOtherKeysPassOn)
{
    KTPlayerActionView view;
    RecordingAction action;
    view.setActionDelegate(&action);
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_TRUE(sendKey(view, Qt::Key_Escape));
    EXPECT_FALSE(sendKey(view, Qt::Key_A));
    EXPECT_FALSE(sendKey(view, Qt::Key_Return));
    EXPECT_EQ(action.log, QStringList({"space", "esc"}));

    // Without a delegate, or with one that takes only some operations.
    view.setActionDelegate(nullptr);
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_TRUE(sendKey(view, Qt::Key_Escape));
    EXPECT_FALSE(sendKey(view, Qt::Key_A));
    KeysOnly keys;
    view.setActionDelegate(&keys);
    // Mouse events must be safe with a delegate that leaves those calls out.
    press(view, {1, 1});
    release(view, {1, 1});
    EXPECT_TRUE(sendKey(view, Qt::Key_Space));
    EXPECT_EQ(keys.keys, 1);

    // Space and Esc are not left to shortcuts elsewhere in the window.
    QKeyEvent override(QEvent::ShortcutOverride, Qt::Key_Space, Qt::NoModifier);
    override.ignore();
    QApplication::sendEvent(&view, &override);
    EXPECT_TRUE(override.isAccepted());
    // StrongFocus lets the view take focus by tab or click, so it can receive these keys.
    EXPECT_EQ(view.focusPolicy(), Qt::StrongFocus);
}

// In edit mode with a crop type the crop tool takes the mouse; otherwise the
// video view behaves as any action view.
TEST(KTPlayerActionView, VideoViewPassesTheMouseOnUnlessCropping)
{
    const struct {
        int mode, cropType;
        QStringList log;
    } cases[] = {
        {0, 0, {"down", "dragged", "up"}},
        {1, 0, {"down", "dragged", "up"}},
        {1, 3, {}},
    };
    for (const auto& c : cases) {
        KTVideoPlayView view;
        // 334 by 254 is the 320 by 240 image plus a 7-point margin on each side.
        view.resize(334, 254);
        view.setPointerLocator([] { return QPointF(-100, -100); });
        view.setImgSize(QSizeF(320, 240));
        view.setPlayerMode(c.mode);
        view.setCropMode(c.cropType);
        RecordingAction action;
        view.setActionDelegate(&action);
        press(view, {50, 50});
        drag(view, {60, 60});
        release(view, {60, 60});
        // The point lies inside the view, so a leave here reads as a window in front.
        leaveAt(view, {100, 100});
        QStringList expected = c.log;
        // With the crop tool active even the leave is kept from the delegate, so "enterCtl" is
        // expected only without a crop type.
        if (c.cropType == 0)
            expected << "enterCtl";
        EXPECT_EQ(action.log, expected) << c.mode << " " << c.cropType;
    }
}
