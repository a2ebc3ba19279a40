// The product window over a temporary data folder, a bundled list made at
// test time and a local server as the maker's: what a refreshed list changes,
// what a click opens, and when the window shows itself at launch.
#include "AppTestFakes.h"
#include "HttpsPolicy.h"
#include "LoopbackHttpServer.h"
#include "MVProductPictureFetcher.h"
#include "MVProductSlideView.h"
#include "MVProductsStore.h"
#include "MVProductsWindowCtl.h"
#include "MainWindowHarness.h"
#include "SettingsKeys.h"
#include "SettingsSandbox.h"
#include "StallWatch.h"
#include "TestSupport.h"
#include "UserDefaults.h"
#include "ZEPSliderContentView.h"
#include "ZEPSliderView.h"

#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include <sys/stat.h>

using testsupport::LoopbackHttpServer;

namespace {

// The settings key that decides whether the window shows at launch; the tests store a bool under
// it and read it back with boolForKey.
const QString kShowKey = QString::fromLatin1(SettingsKeys::ShowProductsStartUpKey);

// Builds a JSON array with one object per entry, taking name, screenshot and appstorelink from the
// first three strings; value() gives an empty string for a missing one. When extraKey is set,
// every object also gets that key with the value "ignored", so a test can check that unknown keys
// alone do not count as a change.
QByteArray listJson(const QList<QStringList>& products, const QString& extraKey = QString())
{
    QJsonArray array;
    for (const QStringList& p : products) {
        // QJsonObject keeps its keys sorted, so appstorelink comes first in each object and is
        // followed by a comma; the replace that builds missingKey depends on that.
        QJsonObject object{{"name", p.value(0)}, {"screenshot", p.value(1)}, {"appstorelink", p.value(2)}};
        if (!extraKey.isEmpty())
            object.insert(extraKey, "ignored");
        array.append(object);
    }
    // toJson() writes the indented form, with a space after each colon; the byte patterns replaced
    // in the first test are written to match it.
    return QJsonDocument(array).toJson();
}

// The bundled list written to seed.json in SetUp, and the list that most refresh cases expect to
// be left showing.
const QList<QStringList> kSeed = {
    {"Velmo Converter", "one.png", "https://store.example/one"},
    {"Velmo <b>Player</b>", "two.png", "https://store.example/two"},
};

// Gives an empty array when the file cannot be opened, so a missing cache compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts the times a window is shown.
class ShowCounter : public QObject {
public:
    // Counts each Show event and returns false, so the event still reaches the window.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            ++shows;
        return false;
    }
    int shows = 0;
};

// Each test gets a fresh settings sandbox, fake workspace, temporary folder and loopback server.
// The members are built in declaration order, so the settings sandbox exists before anything reads
// defaults.
class ProductsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The loopback server speaks plain HTTP, so this switch is needed before any request goes
        // out; TearDown turns it off again so later tests do not inherit it.
        HttpsPolicy::setAllowLoopbackHttpForTesting(true);
        // An ASSERT in SetUp ends the test before its body runs, so no case runs without a
        // listening server or the pictures folder.
        ASSERT_TRUE(server.isListening());
        ASSERT_TRUE(QDir().mkpath(dir.filePath("pictures")));
        seedPath = dir.filePath("seed.json");
        testsupport::writeFile(seedPath, listJson(kSeed));
        // The store takes its server address from this key; tests that must make no list request
        // set it to an empty string.
        UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(MVProductsStore::kServerKey),
                                                       QString::fromLatin1(server.baseUrl()));
    }
    void TearDown() override { HttpsPolicy::setAllowLoopbackHttpForTesting(false); }

    // The store gets a cache folder under data and the bundled list at seedPath. It is built
    // before the window, and the tests read products right after construction. Reparenting the
    // store and the picture fetcher to the window means deleting the window deletes them too.
    MVProductsWindowCtl* makeWindow(QWidget* parent = nullptr)
    {
        auto* store = new MVProductsStore(dir.filePath("data"), seedPath);
        auto* pictures = new MVProductPictureFetcher(dir.filePath("pictures"));
        auto* window = new MVProductsWindowCtl(&workspace, parent, store, pictures);
        store->setParent(window);
        pictures->setParent(window);
        return window;
    }
    // Waits until the window's request has had its answer.
    static void waitForRefresh(MVProductsWindowCtl* window, QSignalSpy& arrived, QSignalSpy& failed)
    {
        (void)window;
        // Returns as soon as either signal has fired at least once, whether the refresh succeeded
        // or failed; it fails the test after kLongWaitMs.
        ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() + failed.size() > 0; }, testsupport::kLongWaitMs));
    }
    static QString name(MVProductsWindowCtl* window)
    {
        // findChild returns null when there is no such label, so every window used here must have
        // lblProductName.
        return window->findChild<QLabel*>("lblProductName")->text();
    }

    testsupport::SettingsSandbox settings;
    testsupport::FakeWorkspace workspace;
    QTemporaryDir dir;
    QString seedPath;
    LoopbackHttpServer server;
};

} // namespace

TEST_F(ProductsWindowTest, RefreshedListReplacesTheCacheOnlyWhenItDiffers)
{
    // oneLink changes only the second product's link, reordered swaps the two products, and three
    // adds one product at the end.
    QList<QStringList> oneLink = kSeed, reordered = {kSeed[1], kSeed[0]}, three = kSeed;
    oneLink[1][2] = "https://store.example/two-new";
    three << QStringList{"Velmo Editor", "three.png", "https://store.example/three"};
    // One more product than kMaxProducts allows, each a copy of the first, so the only thing wrong
    // with the list is its length.
    QByteArray tooMany = listJson(QList<QStringList>(MVProductList::kMaxProducts + 1, kSeed[0]));
    QByteArray oversized = listJson(kSeed);
    // kMaxBytes spaces go in right after the opening bracket. JSON allows that whitespace, so the
    // list still parses; only its byte size is over the limit.
    oversized.insert(1, QByteArray(MVProductList::kMaxBytes, ' ')); // still a valid list
    QByteArray missingKey = listJson(kSeed);
    // Drops the appstorelink pair of the first object only, including its trailing comma, so the
    // JSON stays valid.
    missingKey.replace("\"appstorelink\": \"https://store.example/one\",", "");
    QByteArray numberName = listJson(kSeed);
    // Turns the first name into the number 7, which is valid JSON but not a string.
    numberName.replace("\"Velmo Converter\"", "7");

    struct Case {
        const char* what;
        LoopbackHttpServer::Reply reply;
        QList<QStringList> shown; // the products afterwards
        bool changed;
    };
    // Only the four cases that differ in content replace the cache. A list with extra keys counts
    // as equal, and every malformed, failed, oversized or overlong reply leaves the seed in place.
    const Case cases[] = {
        {"equal", LoopbackHttpServer::Reply::answer(200, listJson(kSeed)), kSeed, false},
        {"equal, with other keys", LoopbackHttpServer::Reply::answer(200, listJson(kSeed, "price")), kSeed, false},
        {"one link differs", LoopbackHttpServer::Reply::answer(200, listJson(oneLink)), oneLink, true},
        {"reordered", LoopbackHttpServer::Reply::answer(200, listJson(reordered)), reordered, true},
        {"one more", LoopbackHttpServer::Reply::answer(200, listJson(three)), three, true},
        {"empty", LoopbackHttpServer::Reply::answer(200, "[]"), {}, true},
        {"an object", LoopbackHttpServer::Reply::answer(200, R"({"name": "Velmo Converter"})"), kSeed, false},
        {"a missing key", LoopbackHttpServer::Reply::answer(200, missingKey), kSeed, false},
        {"a name that is no text", LoopbackHttpServer::Reply::answer(200, numberName), kSeed, false},
        {"not JSON", LoopbackHttpServer::Reply::answer(200, "<html>busy</html>"), kSeed, false},
        {"a failed request", LoopbackHttpServer::Reply::answer(500, listJson(oneLink)), kSeed, false},
        {"an oversized reply", LoopbackHttpServer::Reply::answer(200, oversized), kSeed, false},
        {"an oversized reply without length", LoopbackHttpServer::Reply::answer(200, oversized, false), kSeed, false},
        {"too many products", LoopbackHttpServer::Reply::answer(200, tooMany), kSeed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the data folder makes each new window seed the cache again from seed.json.
        QDir(dir.filePath("data")).removeRecursively();
        // Starting from false lets the checks below see the key turn true only when the list
        // changed.
        UserDefaults::standardUserDefaults().setObject(kShowKey, false);
        server.setReply(c.reply);
        // Taken before the window exists, so the next check proves that one window makes exactly
        // one request.
        const qsizetype requestsBefore = server.requests().size();

        std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
        QSignalSpy arrived(window->store(), &MVProductsStore::refreshArrived);
        QSignalSpy failed(window->store(), &MVProductsStore::refreshFailed);
        QSignalSpy showRequested(window.get(), &MVProductsWindowCtl::showRequested);
        // Seeded: the cache holds the bundled list and can be written.
        const QString cache = window->store()->cachePath();
        EXPECT_EQ(readAll(cache), readAll(seedPath));
        EXPECT_TRUE(QFileInfo(cache).isWritable());
        // The refresh starts by itself, since nothing in this loop calls for it.
        waitForRefresh(window.get(), arrived, failed);
        ASSERT_EQ(server.requests().size(), requestsBefore + 1);
        EXPECT_EQ(server.requests().last().requestLine, "GET /jsons/products.json HTTP/1.1");

        // A changed list is stored as the reply's exact bytes; in every other case the cache still
        // holds the seed's bytes.
        EXPECT_EQ(readAll(cache), c.changed ? c.reply.body : readAll(seedPath));
        // A changed list asks once for the window, turns the launch setting on and ticks the check
        // box to match.
        EXPECT_EQ(showRequested.size(), c.changed ? 1 : 0);
        EXPECT_EQ(UserDefaults::standardUserDefaults().boolForKey(kShowKey), c.changed);
        EXPECT_EQ(window->findChild<QCheckBox*>("btnShowState")->isChecked(), c.changed);
        // Products are compared by link only; for the empty list this checks zero products, zero
        // slides and an empty name label.
        const MVProductArray products = window->products();
        ASSERT_EQ(products.size(), c.shown.size());
        for (qsizetype i = 0; i < products.size(); ++i)
            EXPECT_EQ(products[i].appstorelink, c.shown[i][2]) << i;
        EXPECT_EQ(window->sliderView()->slides().size(), c.shown.size());
        EXPECT_EQ(name(window.get()), c.shown.isEmpty() ? QString() : c.shown[0][0]);
    }
}

// The cache cannot be written (its path is taken by a folder): the window
// still shows the list it received.
TEST_F(ProductsWindowTest, UnwritableCacheStillShowsTheNewList)
{
    // A folder at the cache file's path means the cache can be neither read nor written.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("data/") + MVProductsStore::kCacheFileName));
    const QList<QStringList> fresh = {{"Velmo Editor", "e.png", "https://store.example/e"}};
    server.setReply(LoopbackHttpServer::Reply::answer(200, listJson(fresh)));
    std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
    QSignalSpy arrived(window->store(), &MVProductsStore::refreshArrived);
    QSignalSpy failed(window->store(), &MVProductsStore::refreshFailed);
    QSignalSpy showRequested(window.get(), &MVProductsWindowCtl::showRequested);
    // Nothing could be read from the cache, so the window starts with no products.
    EXPECT_TRUE(window->products().isEmpty());
    waitForRefresh(window.get(), arrived, failed);
    ASSERT_EQ(window->products().size(), 1);
    EXPECT_EQ(window->products()[0].name, "Velmo Editor");
    EXPECT_EQ(window->sliderView()->slides().size(), 1);
    EXPECT_EQ(name(window.get()), "Velmo Editor");
    // The received list differs from the empty one, so the window is asked for once even though
    // the cache write failed.
    EXPECT_EQ(showRequested.size(), 1);
}

TEST_F(ProductsWindowTest, NoServerAddressNoRequest)
{
    // An empty server address means no request is made; the window still reads the seeded cache.
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(MVProductsStore::kServerKey), QString());
    std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
    // Gives any request time to reach the server before checking that none did.
    QTest::qWait(100);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(window->products().size(), kSeed.size());
}

TEST_F(ProductsWindowTest, ClicksOpenOnlyWebPages)
{
    // No server, so the list shown is exactly the one written to seedPath below.
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(MVProductsStore::kServerKey), QString());
    const QList<QStringList> products = {
        {"Web", "a.png", "https://store.example/web"},
        {"File", "a.png", "file:///etc/passwd"},
        {"Custom scheme", "a.png", "macappstore://store.example/app/id1"},
        {"Script", "a.png", "javascript:alert(1)"},
        {"Plain http", "a.png", "http://store.example/plain"},
        {"Credentials", "a.png", "https://user:pw@store.example/x"},
        {"No host", "a.png", "https:///path"},
        {"Empty", "a.png", ""},
        {"<b>Marked</b> &amp; up", "a.png", "https://store.example/marked"},
    };
    // Written before makeWindow, so the new window seeds its cache from this list.
    testsupport::writeFile(seedPath, listJson(products));
    std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
    window->show();
    // The window must be exposed before mouse clicks can reach the slider.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ZEPSliderView* slider = window->sliderView();
    ASSERT_EQ(slider->slides().size(), products.size());
    for (int i = 0; i < products.size(); ++i) {
        SCOPED_TRACE(products[i][0].toStdString());
        workspace.opened.clear();
        // Displaying the slide and finishing its transition makes it the one on screen, so the
        // click below goes to product i.
        slider->displaySlideAtIndex(quint64(i));
        slider->contentView()->finishTransition();
        // The label holds the raw name, markup characters included.
        EXPECT_EQ(name(window.get()), products[i][0]);
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(40, 40));
        // The expected outcome is derived from the link itself: only the Web and marked-up
        // products qualify.
        const bool web = products[i][2].startsWith("https://store");
        EXPECT_EQ(workspace.opened, web ? QStringList{products[i][2]} : QStringList{});
    }
    // Names from the list are never read as markup.
    EXPECT_EQ(window->findChild<QLabel*>("lblProductName")->textFormat(), Qt::PlainText);

    // Indexes outside the list are ignored.
    workspace.opened.clear();
    // Remembered so the out-of-range calls below can be shown to leave the label alone.
    const QString shown = name(window.get());
    // Minus one, one past the end, and a far larger index all fall outside the list.
    for (qint64 index : {qint64(-1), qint64(products.size()), qint64(1000)}) {
        // The delegate methods are called directly, since the slider itself would not pass such
        // indexes.
        window->QORSliderViewDidClickIndex(slider, index);
        window->QORSliderViewShowIndex(slider, index);
    }
    EXPECT_TRUE(workspace.opened.isEmpty());
    EXPECT_EQ(name(window.get()), shown);
}

// The maker's pages are settings; a button without its address is left out.
TEST_F(ProductsWindowTest, ButtonsOpenTheMakersPages)
{
    // The site address belongs to MacAppHelper's key and the seller page to the window's key.
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    defaults.setObject(QString::fromLatin1(MVProductsStore::kServerKey), QString());
    // The cases cover both empty, only the site usable, only the seller usable, and neither usable
    // because one uses http and the other a file address.
    const struct {
        const char* site;
        const char* seller;
    } cases[] = {{"", ""}, {"https://velmo.example/", ""}, {"", "https://store.example/maker"},
                 {"http://velmo.example/", "file:///tmp/x"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.site << " / " << c.seller);
        defaults.setObject(QString::fromLatin1(MacAppHelper::kWebSiteKey), QString::fromLatin1(c.site));
        defaults.setObject(QString::fromLatin1(MVProductsWindowCtl::kSellerPageKey), QString::fromLatin1(c.seller));
        // Built after both settings are written, so the window reads them at construction.
        std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QStringList expected;
        for (const auto& [button, address] : {std::pair{"btnViewSite", c.site}, std::pair{"btnMoreApp", c.seller}}) {
            const bool usable = QString::fromLatin1(address).startsWith("https://");
            QPushButton* b = window->findChild<QPushButton*>(button);
            ASSERT_NE(b, nullptr);
            // isVisible is only meaningful here because the window itself was shown above.
            EXPECT_EQ(b->isVisible(), usable) << button;
            if (usable) {
                QTest::mouseClick(b, Qt::LeftButton);
                expected << QString::fromLatin1(address);
            }
        }
        EXPECT_EQ(workspace.opened, expected);
        workspace.opened.clear();
    }
}

// The window is shown at launch unless the setting is stored as false.
TEST_F(ProductsWindowTest, ShownAtLaunchUnlessTurnedOff)
{
    struct Case {
        const char* what;
        std::optional<bool> stored;
        bool shown;
    };
    // An absent setting counts as on.
    const Case cases[] = {{"absent", std::nullopt, true}, {"on", true, true}, {"off", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults& defaults = UserDefaults::standardUserDefaults();
        // Removed first so the "absent" case really has no stored value.
        defaults.removeObjectForKey(kShowKey);
        if (c.stored)
            defaults.setObject(kShowKey, *c.stored);
        server.setReply(LoopbackHttpServer::Reply::answer(200, listJson(kSeed))); // unchanged: only the delay shows the window
        const qsizetype requestsBefore = server.requests().size();
        // A new main window for each case, so no window or timer is left over from the previous
        // one.
        testsupport::MainWindowHarness harness;
        ASSERT_TRUE(harness.open());
        // Set before scheduling, so the helper builds its window through makeWindow with the main
        // window as parent.
        harness.helper->setProductsWindowFactory([this](QWidget* parent) { return makeWindow(parent); });
        harness.helper->scheduleProductsAtLaunch(0);
        MVProductsWindowCtl* window = harness.helper->productsWindow();
        // When the setting is off, no window is built, no timer is left running, and no request is
        // made.
        if (!c.shown) {
            EXPECT_EQ(window, nullptr);
            EXPECT_FALSE(harness.helper->productsLaunchTimer()->isActive());
            QTest::qWait(100);
            EXPECT_EQ(server.requests().size(), requestsBefore);
            continue;
        }
        ASSERT_NE(window, nullptr);
        // When shown, the window is a window-modal sheet over the main window with timed
        // transitions on, and it makes one list request, given up to 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, testsupport::kLongWaitMs));
        EXPECT_EQ(window->parentWidget(), harness.window.get());
        EXPECT_EQ(window->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(window->sliderView()->scheduledTransition());
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests().size() == requestsBefore + 1; }, 20000));

        // The check box stores its state; closing stops the timed transitions.
        QCheckBox* box = window->findChild<QCheckBox*>("btnShowState");
        // In both shown cases the box starts ticked, so three clicks give off, on, off. Each click
        // writes the key, so it has a stored value even in the "absent" case.
        for (bool expected : {false, true, false}) {
            QTest::mouseClick(box, Qt::LeftButton);
            EXPECT_TRUE(defaults.hasStoredValue(kShowKey));
            EXPECT_EQ(defaults.boolForKey(kShowKey), expected);
            EXPECT_EQ(MVProductsWindowCtl::showAtLaunch(), expected);
        }
        // closeDown both hides the window and turns off its slide timer.
        window->closeDown();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->sliderView()->scheduledTransition());
    }
}

// A changed list asks for the window as well; whichever comes first, the
// window is shown once.
TEST_F(ProductsWindowTest, ChangedListAndDelayedShowMeetInOneSheet)
{
    QList<QStringList> changed = kSeed;
    // Renaming the first product makes the refreshed list differ from the seed.
    changed[0][0] = "Velmo Converter 2";
    for (int delayMs : {0, 3600 * 1000}) {
        SCOPED_TRACE(delayMs);
        // Removing the data folder makes the cache start again from the seed, so the reply always
        // counts as changed.
        QDir(dir.filePath("data")).removeRecursively();
        server.setReply(LoopbackHttpServer::Reply::answer(200, listJson(changed)));
        testsupport::MainWindowHarness harness;
        ASSERT_TRUE(harness.open());
        ShowCounter counter;
        // The counter is attached to every window the factory builds, so a second show of the same
        // window would be counted.
        harness.helper->setProductsWindowFactory([this, &counter](QWidget* parent) {
            MVProductsWindowCtl* window = makeWindow(parent);
            window->installEventFilter(&counter);
            return window;
        });
        harness.helper->scheduleProductsAtLaunch(delayMs);
        // The window exists right after scheduling, even with the hour's delay, so its refresh can
        // run before it is shown.
        MVProductsWindowCtl* window = harness.helper->productsWindow();
        ASSERT_NE(window, nullptr);
        QSignalSpy arrived(window->store(), &MVProductsStore::refreshArrived);
        QSignalSpy failed(window->store(), &MVProductsStore::refreshFailed);
        waitForRefresh(window, arrived, failed);
        ASSERT_EQ(arrived.size(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->isVisible(); }, testsupport::kLongWaitMs));
        EXPECT_FALSE(harness.helper->productsLaunchTimer()->isActive());
        // The menu command arrives while the sheet is already up; it must neither show it again
        // nor build a second window.
        harness.helper->moreProductsDown(); // the menu command meanwhile
        QTest::qWait(50);
        EXPECT_EQ(counter.shows, 1);
        EXPECT_EQ(harness.window->findChildren<MVProductsWindowCtl*>().size(), 1);
        // The label shows the refreshed list's first name, not the seed's.
        EXPECT_EQ(name(window), "Velmo Converter 2");
    }
}

// Whatever sits at the cache's path, the window is made at once: a FIFO no
// one writes to and a link to an endless device are read as no products.
TEST_F(ProductsWindowTest, AFifoOrADeviceAtTheCachePathIsNoProducts)
{
    // Every refresh fails, so the cache path keeps whatever the test put there.
    server.setReply(LoopbackHttpServer::Reply::answer(500, ""));
    for (const char* kind : {"fifo", "link to /dev/zero"}) {
        SCOPED_TRACE(kind);
        QDir(dir.filePath("data")).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir.filePath("data")));
        const QString cache = dir.filePath("data/") + MVProductsStore::kCacheFileName;
        if (QByteArray(kind) == "fifo")
            ASSERT_EQ(::mkfifo(QFile::encodeName(cache).constData(), 0600), 0);
        else
            ASSERT_TRUE(QFile::link("/dev/zero", cache));
        // The static reader gives no list for both kinds.
        EXPECT_EQ(MVProductsStore::readList(cache), std::nullopt);
        std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
        EXPECT_TRUE(window->products().isEmpty());
        EXPECT_TRUE(window->sliderView()->slides().isEmpty());
    }
}

// A picture that did not come is asked for again the next time its slide is
// shown or the window opens.
TEST_F(ProductsWindowTest, AFailedPictureIsAskedForAgain)
{
    // No list request is made, so every request the server sees is for a picture.
    UserDefaults::standardUserDefaults().setObject(QString::fromLatin1(MVProductsStore::kServerKey), QString());
    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(image.save(&buffer, "PNG"));
    // Both products use the same picture address, so one server reply answers both.
    const QString address = QString::fromLatin1(server.baseUrl()) + "/shot.png";
    testsupport::writeFile(seedPath, listJson({{"A", address, "https://store.example/a"},
                                               {"B", address, "https://store.example/b"}}));
    // Showing the second slide asks again only for its own picture, so only slide 1 gets an image.
    // Opening the window asks again for both.
    const struct {
        const char* what;
        bool opensWindow; // else the second slide is shown
        QList<bool> arrived;
    } cases[] = {
        {"its slide is shown", false, {false, true}},
        {"the window opens", true, {true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 503 first, so both first attempts fail and leave the slides without pictures.
        server.setReply(LoopbackHttpServer::Reply::answer(503, ""));
        std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
        QList<MVProductSlideView*> slides;
        for (QWidget* slide : window->sliderView()->slides())
            slides << qobject_cast<MVProductSlideView*>(slide);
        ASSERT_EQ(slides.size(), 2);
        // Both were asked for and did not come.
        ASSERT_TRUE(QTest::qWaitFor([&] { return slides[0]->wantsPicture() && slides[1]->wantsPicture(); },
                                    testsupport::kLongWaitMs));
        EXPECT_TRUE(slides[0]->image().isNull() && slides[1]->image().isNull());

        // The reply is switched before the new attempt is triggered, so the retry gets the PNG.
        server.setReply(LoopbackHttpServer::Reply::answer(200, png));
        if (c.opensWindow) {
            window->show();
        } else {
            window->sliderView()->displaySlideAtIndex(1);
            window->sliderView()->contentView()->finishTransition();
        }
        const auto arrived = [&] { return QList<bool>{!slides[0]->image().isNull(), !slides[1]->image().isNull()}; };
        EXPECT_TRUE(QTest::qWaitFor([&] { return arrived() == c.arrived; }, testsupport::kLongWaitMs));
        // A picture smaller than the slide keeps its own 60 by 40 size.
        EXPECT_EQ(slides[1]->image().size(), QSize(60, 40));
    }
}

// A full list whose pictures are all large (4096 by 4096 JPEGs, within every
// cap): each is decoded away from the main thread at the slide's size, the
// slides together hold what they show, and the window keeps answering.
TEST_F(ProductsWindowTest, LargePicturesCostWhatTheSlidesShow)
{
    QImage big(4096, 4096, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    {
        QPainter painter(&big);
        // Coloured stripes every 64 pixels keep the JPEG from being trivially small; for i = 64
        // the stripe starts at y = 448, with hue 64.
        for (int i = 0; i < 4096; i += 64)
            painter.fillRect(i, (i * 7) % 4096, 48, 300, QColor::fromHsv(i % 360, 200, 220));
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.save(&buffer, "JPEG", 40));
    ASSERT_LT(jpeg.size(), MVProductPictureFetcher::kMaxBytes);
    server.setReply(LoopbackHttpServer::Reply::answer(200, jpeg));
    QList<QStringList> products;
    // A full list of kMaxProducts products, all using the same large picture.
    for (int i = 0; i < MVProductList::kMaxProducts; ++i)
        products << QStringList{QStringLiteral("P%1").arg(i), QString::fromLatin1(server.baseUrl()) + "/shot.jpg",
                                "https://store.example/p"};
    testsupport::writeFile(seedPath, listJson(products));

    // The longest the main thread went without running its timer, less what
    // a busy machine held the process back meanwhile.
    using Clock = testsupport::StallWatch::Clock;
    // Measures how long the machine kept the process from running, so that time is taken off each
    // gap below.
    const testsupport::StallWatch machine;
    std::vector<Clock::time_point> ticks;
    QTimer tick;
    tick.setInterval(10);
    // The timer runs on the main thread every 10 ms, so a long gap between two ticks means the
    // main loop was blocked for that long.
    QObject::connect(&tick, &QTimer::timeout, [&] { ticks.push_back(Clock::now()); });
    tick.start();

    std::unique_ptr<MVProductsWindowCtl> window(makeWindow());
    // Resetting the ticks here leaves the window's own construction out of the measurement.
    ticks.assign(1, Clock::now());
    const QList<QWidget*> slides = window->sliderView()->slides();
    ASSERT_EQ(slides.size(), MVProductList::kMaxProducts);
    auto pictures = [&] {
        QList<QImage> images;
        for (QWidget* slide : slides)
            images << qobject_cast<MVProductSlideView*>(slide)->image();
        return images;
    };
    // Waits up to two minutes for every slide to have its picture.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        const QList<QImage> images = pictures();
        return std::all_of(images.begin(), images.end(), [](const QImage& i) { return !i.isNull(); });
    }, 120000));
    tick.stop();
    qint64 longest = 0;
    // Each gap between ticks, minus the time the machine held the process back, is a stall; the
    // longest one is kept.
    for (size_t i = 1; i < ticks.size(); ++i) {
        const qint64 gap = std::chrono::duration_cast<std::chrono::milliseconds>(ticks[i] - ticks[i - 1]).count();
        longest = std::max(longest, gap - machine.heldMs(ticks[i - 1], ticks[i]));
    }

    qint64 total = 0;
    for (const QImage& image : pictures()) {
        // Every picture ends up 375 by 375, whatever its source size.
        EXPECT_EQ(image.size(), QSize(375, 375));
        total += image.sizeInBytes();
    }
    // Four bytes per pixel: each 375 by 375 image takes 562,500 bytes, under the 600 by 375 by 4 =
    // 900,000 bytes allowed per slide.
    EXPECT_LE(total, qint64(MVProductList::kMaxProducts) * 600 * 375 * 4);
    EXPECT_LE(total, MVProductsWindowCtl::kMaxSlideImageBytes);
    // Decoding 64 full pictures here took a minute.
    EXPECT_LT(longest, 1500);
}
