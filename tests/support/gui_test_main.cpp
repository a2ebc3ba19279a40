#include <QGuiApplication>
#include "IsolatedEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::isolateEnvironment();
    // Core tests draw into images only: no display needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
