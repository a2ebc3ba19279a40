#pragma once

#include "AppController.h"
#include "AppTestFakes.h"
#include "MacAppHelper.h"
#include "MainWndController.h"

#include <QMenuBar>
#include <QTest>

#include <memory>

namespace testsupport {

// The main window with its menus, as the application puts them together,
// over fake services.
struct MainWindowHarness {
    FakeAlerts alerts;
    FakeChooser chooser;
    FakeWorkspace workspace;
    // Where the preview's players come from; real ones when empty.
    decltype(MainWndServices::playerFactory) playerFactory;
    std::unique_ptr<MainWndController> window;
    std::unique_ptr<MacAppHelper> helper;
    std::unique_ptr<AppController> controller;

    // Makes the window, shows it and waits until it is active (Xvfb has no
    // window manager to activate it); false when it never became active.
    bool open()
    {
        window = std::make_unique<MainWndController>(MainWndServices{&alerts, &workspace, &chooser, playerFactory});
        helper = std::make_unique<MacAppHelper>(&workspace);
        controller = std::make_unique<AppController>(window.get(), helper.get());
        controller->buildMenus(window->menuBar());
        window->show();
        window->activateWindow();
        return QTest::qWaitForWindowActive(window.get());
    }
};

} // namespace testsupport
