/*
 * Drives VLTimeEditView through its hour, minute and second line edits in a shown, active window,
 * recording through a delegate what it asks and reports, and through test presenters that answer
 * at once or on demand what alerts it raises. Text goes in as key events, and edits end by moving
 * the focus, by Tab or by Return, so the view sees the events a user produces. The delegate's
 * answer decides whether a typed time is reported as a change; a refusal raises one alert, puts
 * the start time back in the fields and returns the focus. The last tests check the layout, the
 * read-only mode, the resolution view's fields and the step field's announcements.
 */
#include "AlertPresenter.h"
#include "MyStepTxtField.h"
#include "TestSupport.h"
#include "VLResolutionEditView.h"
#include "VLTimeEditView.h"

#include <QApplication>
#include <QLineEdit>
#include <QSpinBox>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Logs each validity question and each reported change in seconds; answer is what every validity
// question returns, so a test can refuse edits.
class RecordingDelegate : public VLTimeEditViewDelegate {
public:
    bool VLTimeEditViewIsValid(VLTimeEditView*, double seconds) override
    {
        asked << seconds;
        return answer;
    }
    void VLTimeEditViewDidChangeValue(VLTimeEditView*, double seconds) override { changed << seconds; }
    bool answer = true;
    QList<double> asked;
    QList<double> changed;
};

// Answers at once, like a presenter whose user is very quick.
class AnswerNow : public AlertPresenter {
public:
    // Records the alert and calls its answer with 0 before returning, so the view gets the answer
    // while still inside present.
    void present(QWidget*, const Alert& alert, Answer answer) override
    {
        shown << alert;
        if (answer)
            answer(0);
    }
    QList<Alert> shown;
};

// Keeps the answer until the test gives it, as a real alert does.
class AnswerLater : public AlertPresenter {
public:
    // Stores the answer callback instead of calling it, so the view still has an alert pending
    // until answerNow runs.
    void present(QWidget*, const Alert& alert, Answer answer) override
    {
        shown << alert;
        pending = std::move(answer);
    }
    void answerNow()
    {
        // The callback is moved out and pending is emptied before it runs, so an answer that leads
        // to another present can store a new callback that this one does not then overwrite.
        Answer answer = std::move(pending);
        pending = {};
        if (answer)
            answer(0);
    }
    QList<Alert> shown;
    Answer pending;
};

// A window with a time view and a field elsewhere to take the focus.
class TimeEditWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        view = new VLTimeEditView(&window);
        view->setGeometry(0, 0, 190, 24);
        other = new QLineEdit(&window);
        other->setObjectName(QStringLiteral("other"));
        other->setGeometry(0, 40, 100, 24);
        view->setDelegate(&delegate);
        window.resize(220, 80);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Focus events reach the fields only while the window is active, and the tests end edits
        // by moving the focus, so activation must be awaited first.
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        hour = view->findChild<QLineEdit*>(QStringLiteral("lblHour"));
        minite = view->findChild<QLineEdit*>(QStringLiteral("lblMinite"));
        second = view->findChild<QLineEdit*>(QStringLiteral("lblSecond"));
        // Each test stops here instead of dereferencing null if a field was not found by its
        // object name.
        ASSERT_TRUE(hour && minite && second);
    }

    // Replaces a field's text by typing, as the user does.
    static void typeInto(QLineEdit* field, const QString& text)
    {
        // Clearing with Backspace over the selection rather than setText makes the field emit
        // textEdited, as it does for a user, both for the clearing and for each typed character.
        field->setFocus(Qt::MouseFocusReason);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
    }
    // Most tests end an edit by giving the focus to the other field.
    void leave() { other->setFocus(Qt::MouseFocusReason); }
    QStringList shown() const { return {hour->text(), minite->text(), second->text()}; }

    void TearDown() override { view->setAlertPresenter(nullptr); } // the tests' presenters are gone

    RecordingDelegate delegate; // outlives the window, as a delegate must
    QWidget window;
    VLTimeEditView* view = nullptr;
    QLineEdit* other = nullptr;
    QLineEdit *hour = nullptr, *minite = nullptr, *second = nullptr;
};

} // namespace

TEST(VLTimeEditView, ShowsSecondsAsHoursMinutesSeconds)
{
    // Fractions are dropped: 3725.9 shows 01:02:05 and reads back 3725. Hours take as many digits
    // as needed. 1e12 is held at 2147483647, which is 596523 h, 14 min and 7 s. Negative, NaN and
    // infinite input show zeros and read back 0.
    const struct {
        double seconds;
        QStringList shown;
        double readBack;
    } cases[] = {
        {3725.9, {"01", "02", "05"}, 3725},
        {59.999, {"00", "00", "59"}, 59},
        {100 * 3600.0, {"100", "00", "00"}, 360000},
        {1e12, {"596523", "14", "07"}, 2147483647}, // held at the 32-bit end
        {-5.0, {"00", "00", "00"}, 0},
        {std::nan(""), {"00", "00", "00"}, 0},
        {std::numeric_limits<double>::infinity(), {"00", "00", "00"}, 0},
    };
    // One view serves every case, so each flush must overwrite all three fields the previous case
    // left.
    VLTimeEditView view;
    for (const auto& c : cases) {
        view.flushWithSeconds(c.seconds);
        const QStringList shown{view.lblHour()->text(), view.lblMinite()->text(), view.lblSecond()->text()};
        EXPECT_EQ(shown, c.shown) << c.seconds;
        EXPECT_EQ(view.secondsValue(), c.readBack) << c.seconds;
    }
}

TEST_F(TimeEditWindow, TypedTimesAreReadInTheCLocale)
{
    testsupport::LocaleGuard comma;
    // Each field is read on its own and summed as hours times 3600 plus minutes times 60 plus
    // seconds. "0", "90", "7.5" gives 5407.5, so minutes past 59 and fractional seconds count.
    // "0.5", "1e1", "-1" gives 1800 + 600 - 1 = 2399. Text that does not read as a finite number,
    // such as "inf", "nan", "1e400", "1,5" or "abc", counts as 0. The spaces around " 12 " are
    // ignored.
    const struct {
        QString hour, minite, second;
        double seconds;
    } cases[] = {
        {"0", "90", "7.5", 5407.5},
        {"1", "", "", 3600.0},
        {"inf", "1", "0", 60.0},
        {"2", "nan", "3", 7203.0},
        {"1e400", "0", "4", 4.0},
        {"0", "1,5", "9", 9.0},
        {"abc", "0", " 12 ", 12.0},
        {"0.5", "1e1", "-1", 2399.0},
        {"", "", "", 0.0},
    };
    for (const auto& c : cases) {
        // Starting from 1 second makes every case's result differ from the shown time, so each
        // case must bring a change report.
        view->flushWithSeconds(1.0);
        delegate.changed.clear();
        typeInto(hour, c.hour);
        typeInto(minite, c.minite);
        typeInto(second, c.second);
        leave();
        EXPECT_EQ(view->secondsValue(), c.seconds) << c.hour.toStdString() << "|" << c.minite.toStdString() << "|"
                                                   << c.second.toStdString();
        // ASSERT ends the case before last() could be called on an empty list.
        ASSERT_FALSE(delegate.changed.isEmpty());
        EXPECT_EQ(delegate.changed.last(), c.seconds);
    }
}

TEST_F(TimeEditWindow, AnAcceptedEditIsReportedOnceAndAnUntouchedOneNotAtAll)
{
    view->flushWithSeconds(3725);

    // Tabbing from the hour field into the minute field and then leaving, with nothing typed, must
    // neither ask the delegate nor report.
    hour->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(hour, Qt::Key_Tab);
    leave();
    EXPECT_TRUE(delegate.asked.isEmpty());
    EXPECT_TRUE(delegate.changed.isEmpty());

    // Ten minutes give 3600 + 600 + 5 = 4205. Focusing and leaving the hour field afterwards must
    // not report it a second time.
    typeInto(minite, QStringLiteral("10"));
    leave();
    hour->setFocus(Qt::MouseFocusReason);
    leave();
    EXPECT_EQ(delegate.asked, QList<double>{4205.0});
    EXPECT_EQ(delegate.changed, QList<double>{4205.0});

    // Return ends the edit too; the field keeps the focus.
    typeInto(second, QStringLiteral("6"));
    QTest::keyClick(second, Qt::Key_Return);
    EXPECT_EQ(delegate.changed, (QList<double>{4205.0, 4206.0}));
    EXPECT_TRUE(second->hasFocus());
    // Return left the focus in the field, so this leave must not end the same edit again; the
    // count stays at 2.
    leave();
    EXPECT_EQ(delegate.changed.size(), 2);
}

TEST_F(TimeEditWindow, ARefusedEditShowsOneAlertAndGoesOnFromTheStartTime)
{
    using Leave = std::function<void(QLineEdit*)>;
    // Each way of ending the edit is tried with a presenter that answers inside present and with
    // one that answers only when told.
    const struct {
        const char* name;
        bool later;
        Leave leave;
    } cases[] = {
        {"click elsewhere, answered at once", false, [this](QLineEdit*) { leave(); }},
        {"click elsewhere, answered later", true, [this](QLineEdit*) { leave(); }},
        {"tab, answered at once", false, [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Tab); }},
        {"tab, answered later", true, [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Tab); }},
        {"return, answered at once", false, [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Return); }},
        {"return, answered later", true, [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_Return); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh presenters keep each case's alert count apart. They are destroyed at the end of
        // each iteration, which is why the view's presenter is cleared before then.
        AnswerNow now;
        AnswerLater later;
        // The cast gives the conditional operator a common pointer type.
        view->setAlertPresenter(c.later ? static_cast<AlertPresenter*>(&later) : &now);
        view->flushWithSeconds(3725);
        // Whatever the flush and this move of focus report is discarded by resetting the delegate
        // just after.
        leave();
        // Assigning a fresh delegate clears both lists in the object the view already points to,
        // so no new setDelegate call is needed.
        delegate = RecordingDelegate();
        delegate.answer = false;

        // 99 minutes make 3600 + 5940 + 5 = 9545 seconds, the one value the delegate is asked
        // about and refuses.
        typeInto(minite, QStringLiteral("99"));
        c.leave(minite);
        if (c.later) {
            // While the alert is up the focus wanders; nothing asks again.
            hour->setFocus(Qt::MouseFocusReason);
            minite->setFocus(Qt::MouseFocusReason);
            leave();
            ASSERT_EQ(later.shown.size(), 1);
            later.answerNow();
        }
        const auto& shownAlerts = c.later ? later.shown : now.shown;
        ASSERT_EQ(shownAlerts.size(), 1);
        EXPECT_FALSE(shownAlerts[0].title.isEmpty());
        EXPECT_TRUE(shownAlerts[0].text.isEmpty());
        EXPECT_EQ(shownAlerts[0].buttons.size(), 1);
        EXPECT_EQ(delegate.asked, QList<double>{3600.0 + 99 * 60.0 + 5});
        // Whichever way the edit ended, the fields show the start time again and the minute field
        // has the focus back.
        EXPECT_EQ(shown(), (QStringList{"01", "02", "05"}));
        EXPECT_EQ(QApplication::focusWidget(), minite);
        EXPECT_TRUE(delegate.changed.isEmpty());

        // The edit goes on: the start time is taken without a report, and a
        // later typed time is reported.
        delegate.answer = true;
        leave();
        EXPECT_TRUE(delegate.changed.isEmpty());
        // Three minutes give 3600 + 180 + 5 = 3785, the only change reported in the case, with no
        // further alert.
        typeInto(minite, QStringLiteral("3"));
        leave();
        EXPECT_EQ(delegate.changed, QList<double>{3785.0});
        EXPECT_EQ(shownAlerts.size(), 1);
        // Cleared here, before now and later are destroyed at the end of the iteration.
        view->setAlertPresenter(nullptr);
    }
}

TEST_F(TimeEditWindow, TheRealAlertRestoresAndHandsTheFocusBack)
{
    // The real presenter puts up a modal QMessageBox, which takes the focus from the seconds field
    // while the refused edit is handled.
    MessageBoxAlertPresenter alerts;
    view->setAlertPresenter(&alerts);
    view->flushWithSeconds(61);
    delegate.answer = false;

    // 61 seconds show 00:01:01. Typing 30 makes the delegate be asked about 90, which it refuses.
    typeInto(second, QStringLiteral("30"));
    leave();
    auto* box = qobject_cast<QWidget*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    // The box took the focus: that did not raise a second one.
    int boxes = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        boxes += w->isVisible() && w->inherits("QMessageBox");
    EXPECT_EQ(boxes, 1);

    // Return answers the box through its button.
    QTest::keyClick(box, Qt::Key_Return);
    window.activateWindow(); // no window manager here to hand the activation back
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(shown(), (QStringList{"00", "01", "01"}));
    EXPECT_EQ(QApplication::focusWidget(), second);
    EXPECT_EQ(delegate.asked.size(), 1);
}

TEST_F(TimeEditWindow, AReadOnlyViewTakesNoInputButShowsTimes)
{
    AnswerNow alerts;
    view->setAlertPresenter(&alerts);
    view->setDelegate(nullptr); // as the read-only views of the edit sheet have
    view->setEditable(false);
    // 7322 seconds is 2 h, 2 min and 2 s.
    view->flushWithSeconds(7322);

    // Typing 42 and Return in each field must leave 02:02:02 and raise no alert; each field also
    // shows no frame and a fully transparent base colour.
    for (QLineEdit* field : {hour, minite, second}) {
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, QStringLiteral("42"));
        QTest::keyClick(field, Qt::Key_Return);
        leave();
        EXPECT_FALSE(field->hasFrame());
        EXPECT_EQ(field->palette().color(QPalette::Base).alpha(), 0);
    }
    EXPECT_EQ(shown(), (QStringList{"02", "02", "02"}));
    EXPECT_TRUE(alerts.shown.isEmpty());

    // Once editable again with the delegate back, an hour typed as 1 gives 3600 + 122 = 3722, and
    // the frames return.
    view->setEditable(true);
    view->setDelegate(&delegate);
    typeInto(hour, QStringLiteral("1"));
    leave();
    EXPECT_EQ(delegate.changed, QList<double>{3600.0 + 122.0});
    EXPECT_TRUE(hour->hasFrame());
}

TEST_F(TimeEditWindow, FieldsFillTheViewWithTenPointGapsAndTheColonsBetween)
{
    // At two sizes the first field starts 10 points from the left and each later one 10 points
    // after the previous. The last ends within a point of 10 from the right edge, and all sit 2
    // points below the top and 4 points shorter than the view.
    for (const QSize size : {QSize(190, 24), QSize(301, 30)}) {
        view->resize(size);
        const QRect h = hour->geometry(), m = minite->geometry(), s = second->geometry();
        EXPECT_EQ(h.left(), 10);
        EXPECT_EQ(m.left() - (h.left() + h.width()), 10);
        EXPECT_EQ(s.left() - (m.left() + m.width()), 10);
        EXPECT_NEAR(size.width() - (s.left() + s.width()), 10, 1);
        EXPECT_LE(std::abs(h.width() - s.width()), 1);
        for (const QRect& r : {h, m, s}) {
            EXPECT_EQ(r.top(), 2);
            EXPECT_EQ(r.height(), size.height() - 4);
        }
        // Something is drawn in each gap: the ":".
        const QImage image = view->grab().toImage();
        // Each gap is the 10 columns right of a field; any pixel that differs from the gap's
        // top-left pixel counts as a mark.
        for (const QRect& gap : {QRect(h.right() + 1, 0, 10, size.height()), QRect(m.right() + 1, 0, 10, size.height())}) {
            const QRgb ground = image.pixel(gap.left(), 0);
            int marks = 0;
            for (int y = gap.top(); y <= gap.bottom(); ++y)
                for (int x = gap.left(); x <= gap.right(); ++x)
                    marks += image.pixel(x, y) != ground;
            EXPECT_GT(marks, 0) << size.width();
        }
    }
    view->resize(20, 10); // narrower than its margins: no negative sizes
    // At 20 by 10 the field width is held at 0, while the height is still 10 - 4 = 6.
    EXPECT_EQ(hour->width(), 0);
    EXPECT_EQ(hour->height(), 6);
}

// The accessors must return the widgets that a lookup by object name finds, and two different
// ones.
TEST(VLResolutionEditView, HoldsItsFields)
{
    VLResolutionEditView view;
    EXPECT_EQ(view.findChild<QLineEdit*>(QStringLiteral("lblWidth")), view.lblWidth());
    EXPECT_EQ(view.findChild<QLineEdit*>(QStringLiteral("lblHeight")), view.lblHeight());
    EXPECT_NE(view.lblWidth(), view.lblHeight());
}

TEST(MyStepTxtField, EveryStepIsAnnouncedAsTyping)
{
    MyStepTxtField field;
    QSpinBox stepper;
    stepper.setRange(1, 6);
    QStringList announced;
    // A sheet listens to typing this way; the stepper reaches it the same way.
    QObject::connect(&field, &QLineEdit::textEdited, [&](const QString& text) { announced << text; });

    // QLineEdit emits textEdited for typed keys but not for setText, so the expected list needs
    // takeIntValueFrom to announce each value it takes.
    QTest::keyClicks(&field, QStringLiteral("4"));
    stepper.setValue(5);
    field.takeIntValueFrom(&stepper);
    stepper.stepUp();
    field.takeIntValueFrom(&stepper);
    stepper.stepUp(); // already at its end: the number stays, the click is still announced
    field.takeIntValueFrom(&stepper);
    // The int overload is not tied to the stepper, so 12 is taken though the stepper stops at 6.
    field.takeIntValueFrom(12);
    EXPECT_EQ(announced, (QStringList{"4", "5", "6", "6", "12"}));
    EXPECT_EQ(field.text(), QStringLiteral("12"));
}
