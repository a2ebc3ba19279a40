#include "MVPreferencePane.h"
#include "MVPreferencesWindow.h"
#include "PreferencesTestSupport.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QToolBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace prefstest;

namespace {

// A pane that counts its loads and commits and answers commits as told.
class FakePane : public MVPreferencePane {
public:
    explicit FakePane(const QString& id) : m_id(id) {}
    ~FakePane() override
    {
        if (m_view && !m_view->parent())
            delete m_view;
    }
    QString identifier() const override { return m_id; }
    QIcon toolbarItemImage() const override { return {}; }
    QString toolbarItemLabel() const override { return m_id + " label"; }
    bool commitEditing() override
    {
        ++commits;
        return answer;
    }
    QWidget* view() override
    {
        if (!m_view) {
            m_view = new QLabel(m_id);
            ++loads;
        }
        return m_view;
    }
    bool isViewLoaded() const override { return m_view; }

    int commits = 0;
    int loads = 0;
    bool answer = true;

private:
    QString m_id;
    QPointer<QWidget> m_view;
};

class PreferencesWindowTest : public testing::Test {
protected:
    void SetUp() override { build({"one", "two", "three"}); }
    void build(const QStringList& ids)
    {
        window.reset();
        panes.clear();
        QList<MVPreferencePane*> list;
        for (const QString& id : ids) {
            panes.push_back(std::make_unique<FakePane>(id));
            list << panes.back().get();
        }
        window = std::make_unique<MVPreferencesWindow>(list, "Preferences");
    }
    void show()
    {
        window->showWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QAction* item(const char* id) const { return window->findChild<QAction*>(QString::fromLatin1(id)); }
    void clickItem(const char* id)
    {
        ASSERT_TRUE(item(id)) << id;
        QTest::mouseClick(window->toolbar()->widgetForAction(item(id)), Qt::LeftButton);
    }
    int commits() const
    {
        int n = 0;
        for (const auto& pane : panes)
            n += pane->commits;
        return n;
    }

    testsupport::SettingsSandbox sandbox;
    std::vector<std::unique_ptr<FakePane>> panes;
    std::unique_ptr<MVPreferencesWindow> window;
};

} // namespace

// Built hidden, the window switches without asking and loads a view only
// when its pane is first shown; an index outside the list is ignored. On
// screen, the toolbar switches panes and the shown pane commits first; a
// refusal keeps it, its item checked.
TEST_F(PreferencesWindowTest, SwitchingCommitsTheShownPane)
{
    EXPECT_EQ(window->windowTitle(), "Preferences");
    QStringList labels;
    for (QAction* action : window->toolbar()->actions())
        labels << action->text();
    EXPECT_EQ(labels, (QStringList{"one label", "two label", "three label"}));

    EXPECT_FALSE(window->selectControllerAtIndex(3));
    EXPECT_FALSE(window->selectControllerAtIndex(-1));
    EXPECT_EQ(window->indexOfSelectedController(), -1);
    EXPECT_TRUE(window->selectControllerAtIndex(2));
    EXPECT_TRUE(window->selectControllerAtIndex(0));
    EXPECT_EQ(commits(), 0);
    EXPECT_EQ(panes[1]->loads, 0);
    EXPECT_EQ(panes[2]->loads, 1);
    EXPECT_FALSE(window->isVisible());

    show();
    EXPECT_EQ(window->indexOfSelectedController(), 0);
    EXPECT_TRUE(item("one")->isChecked());
    clickItem("two");
    EXPECT_EQ(panes[0]->commits, 1);
    EXPECT_EQ(window->indexOfSelectedController(), 1);
    EXPECT_TRUE(panes[1]->view()->isVisible());

    panes[1]->answer = false;
    clickItem("three");
    EXPECT_EQ(panes[1]->commits, 1);
    EXPECT_EQ(window->indexOfSelectedController(), 1);
    EXPECT_TRUE(item("two")->isChecked());
    EXPECT_FALSE(item("three")->isChecked());
    EXPECT_FALSE(window->selectControllerAtIndex(2));
    EXPECT_EQ(panes[1]->commits, 2);

    clickItem("two"); // the shown pane: nothing to do
    EXPECT_EQ(panes[1]->commits, 2);
    EXPECT_EQ(panes[2]->commits, 0);
}

// Closing asks the shown pane to commit, and a refusal keeps the window open;
// a close caused by quitting commits nothing.
TEST_F(PreferencesWindowTest, ClosingCommitsUnlessQuitting)
{
    const struct {
        bool quitting;
        bool answer;
        int commits;
        bool staysOpen;
    } cases[] = {
        {false, true, 1, false},
        {false, false, 1, true},
        {true, false, 0, false},
        {true, true, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "quitting " << c.quitting << " answer " << c.answer);
        build({"one", "two"});
        window->setQuittingCheck([&c] { return c.quitting; });
        show();
        panes[0]->answer = c.answer;
        window->close();
        EXPECT_EQ(panes[0]->commits, c.commits);
        EXPECT_EQ(panes[1]->commits, 0);
        EXPECT_EQ(window->isVisible(), c.staysOpen);
    }
}

// The last pane shown and the window's size come back in a later launch,
// whatever pane the application chose while building; a remembered pane the
// window does not have leaves the application's choice.
TEST_F(PreferencesWindowTest, RemembersTheLastPaneAndSize)
{
    show();
    clickItem("three");
    window->resize(640, 420);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->size() == QSize(640, 420); }));
    window->close();
    reopenFromDisk(sandbox);

    build({"one", "two", "three"});
    window->selectControllerAtIndex(1);
    show();
    EXPECT_EQ(window->indexOfSelectedController(), 2);
    EXPECT_TRUE(item("three")->isChecked());
    EXPECT_EQ(window->size(), QSize(640, 420));
    EXPECT_EQ(panes[1]->commits, 0);

    build({"four", "five"});
    window->selectControllerAtIndex(1);
    show();
    EXPECT_EQ(window->indexOfSelectedController(), 1);
}
