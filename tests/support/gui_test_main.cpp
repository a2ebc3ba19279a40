#include <QGuiApplication>
#include "IsolatedEnvironment.h"
#include "MVThreadReaper.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::isolateEnvironment();
    // Core tests draw into images only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Player threads still ending are joined before the application goes.
    MVThreadReaper::Guard playerThreads;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
