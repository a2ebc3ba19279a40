#include <QApplication>
#include "IsolatedEnvironment.h"
#include "MVThreadReaper.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    // Player threads still ending are joined before the application goes.
    MVThreadReaper::Guard playerThreads;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
