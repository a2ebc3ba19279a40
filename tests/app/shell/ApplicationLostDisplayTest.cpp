// The X server goes away during conversions: Qt's display layer calls exit()
// itself. The application runs on an Xvfb of the test's own, converts with
// the stand-in ffmpeg, and the test kills that Xvfb: every job must have
// ended (its child stopped) before the first static object is destroyed.
#include "ApplicationRunSupport.h"
#include "TestSupport.h"

#include <QScopeGuard>
#include <QSettings>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#ifdef VELMO_TEST_HAVE_XCB
#include <xcb/xcb.h>
#endif

using namespace appruntest;

namespace {

#ifdef VELMO_TEST_HAVE_XCB

// An X server on a display number no one uses.
class OwnXServer {
public:
    OwnXServer()
    {
        for (int n = 140 + int(::getpid() % 300); n < 1000; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_server.start(QStringLiteral("Xvfb"),
                           {QStringLiteral(":%1").arg(n), "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
            if (!m_server.waitForStarted(kAppWaitMs))
                return;
            if (QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)); }, kAppWaitMs)
                && m_server.state() == QProcess::Running) {
                m_display = QStringLiteral(":%1").arg(n);
                return;
            }
            m_server.kill();
            m_server.waitForFinished();
        }
    }
    ~OwnXServer() { kill(); }
    QString display() const { return m_display; }
    void kill()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }

private:
    QProcess m_server;
    QString m_display;
};

// Types Ctrl+Return into the window that has the input focus, as synthetic
// key events (Qt takes their modifiers from the event).
bool pressControlReturn(const QString& display)
{
    xcb_connection_t* c = xcb_connect(display.toLatin1().constData(), nullptr);
    const auto done = qScopeGuard([c] { xcb_disconnect(c); });
    if (xcb_connection_has_error(c))
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t* map =
        xcb_get_keyboard_mapping_reply(c, xcb_get_keyboard_mapping(c, setup->min_keycode, quint8(count)), nullptr);
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const auto freed = qScopeGuard([map, focus] {
        std::free(map);
        std::free(focus);
    });
    if (!map || !focus || focus->focus <= 1) // none or PointerRoot: nobody has the focus
        return false;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
    xcb_keycode_t returnKey = 0;
    for (int i = 0; i < count && !returnKey; ++i)
        if (syms[i * map->keysyms_per_keycode] == 0xff0d) // XK_Return
            returnKey = xcb_keycode_t(setup->min_keycode + i);
    if (!returnKey)
        return false;
    for (const quint8 type : {quint8(XCB_KEY_PRESS), quint8(XCB_KEY_RELEASE)}) {
        xcb_key_press_event_t event {};
        event.response_type = type;
        event.detail = returnKey;
        event.time = XCB_CURRENT_TIME;
        event.root = xcb_setup_roots_iterator(setup).data->root;
        event.event = focus->focus;
        event.child = XCB_NONE;
        event.state = XCB_MOD_MASK_CONTROL;
        event.same_screen = 1;
        xcb_send_event(c, false, focus->focus, type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                                      : XCB_EVENT_MASK_KEY_RELEASE,
                       reinterpret_cast<const char*>(&event));
    }
    return xcb_flush(c) > 0;
}

#endif

QStringList startedChildren(const QString& log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(ApplicationLostDisplay, JobsEndBeforeStaticObjectsAreDestroyed)
{
#ifndef VELMO_TEST_HAVE_XCB
    GTEST_SKIP() << "built without xcb";
#else
    OwnXServer x;
    if (x.display().isEmpty())
        GTEST_SKIP() << "no Xvfb could be started";
    QTemporaryDir dir;
    ASSERT_TRUE(makeHome(dir));
    // The application beside the stand-in ffmpeg, which it finds there.
    ASSERT_TRUE(QDir().mkpath(dir.filePath("bin")));
    const QString app = dir.filePath("bin/velmo");
    ASSERT_TRUE(QFile::copy(kVelmo, app));
    ASSERT_TRUE(QFile::link(QStringLiteral(VELMO_BIN_DIR "/fake-ffmpeg"), dir.filePath("bin/ffmpeg")));
    {
        QSettings settings(dir.filePath("config/Velmo/Velmo Converter.ini"), QSettings::IniFormat);
        settings.setValue("AppMaxConvertNumKey", 4);
        settings.setValue("ShowProductsStartUpKey", false);
    }
    // Sound files: adding them runs no ffmpeg. "slow" in a name makes the
    // stand-in take ten times as long.
    QStringList files;
    for (int i = 0; i < 4; ++i) {
        files << dir.filePath(QStringLiteral("slow-%1.m4a").arg(i));
        testsupport::makeMedia(files.last(), {"-f", "lavfi", "-i", "sine=frequency=440:duration=2"});
    }
    QProcessEnvironment env = isolated(dir);
    env.insert("DISPLAY", x.display());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.remove("WAYLAND_DISPLAY");
    env.insert("VELMO_EXIT_TRACE", dir.filePath("trace.txt"));
    env.insert("FAKE_FFMPEG_LOG", dir.filePath("ffmpeg.txt"));
    env.insert("FAKE_FFMPEG_STEPS", "200"); // 100 s for a slow one

    QProcess velmo;
    velmo.setProcessEnvironment(env);
    velmo.setProcessChannelMode(QProcess::MergedChannels);
    velmo.start(app, files);
    ASSERT_TRUE(velmo.waitForStarted());
    const auto stop = qScopeGuard([&velmo] {
        if (velmo.state() != QProcess::NotRunning) {
            velmo.kill();
            velmo.waitForFinished();
        }
    });
    QByteArray log;
    auto seen = [&](const QByteArray& text) {
        return QTest::qWaitFor([&] {
            log += velmo.readAll();
            return log.contains(text);
        }, kAppWaitMs);
    };
    ASSERT_TRUE(seen("load finished")) << log.toStdString();

    // A launch without files brings the window forward, which gives it the
    // input focus on a display without a window manager; then Convert.
    QProcess again;
    QProcessEnvironment againEnv = env;
    againEnv.remove("VELMO_EXIT_TRACE");
    again.setProcessEnvironment(againEnv);
    again.start(app, {});
    ASSERT_TRUE(again.waitForFinished(kAppWaitMs));
    // On a busy machine the key may reach the window before the launch has
    // handed it the focus: pressed again until the jobs start.
    const QString started = dir.filePath("ffmpeg.txt");
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (!startedChildren(started).isEmpty())
            return true;
        if (!pressControlReturn(x.display()))
            return false;
        return QTest::qWaitFor([&] { return !startedChildren(started).isEmpty(); }, 2000);
    }, kAppWaitMs)) << log.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return startedChildren(dir.filePath("ffmpeg.txt")).size() == 4; }, kAppWaitMs))
        << log.toStdString();
    QTest::qWait(500); // the jobs read their children's progress

    x.kill();
    ASSERT_TRUE(velmo.waitForFinished(kAppWaitMs));
    log += velmo.readAll();
    EXPECT_EQ(velmo.exitStatus(), QProcess::NormalExit) << log.toStdString();
    EXPECT_EQ(velmo.exitCode(), 1) << log.toStdString();
    EXPECT_TRUE(log.contains("X11 connection broke")) << log.toStdString();
    EXPECT_FALSE(log.contains("invalid QRegularExpression")) << log.toStdString();

    QFile traceFile(dir.filePath("trace.txt"));
    ASSERT_TRUE(traceFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(traceFile.readAll().toStdString(),
              "exit road: running jobs 4\nexit road: jobs ended\nstatic objects: destroyed\n");
    // No child outlived the application.
    for (const QString& line : startedChildren(dir.filePath("ffmpeg.txt"))) {
        const pid_t pid = pid_t(line.section(' ', 1, 1).toInt());
        EXPECT_TRUE(::kill(pid, 0) != 0 && errno == ESRCH) << line.toStdString();
    }
#endif
}
