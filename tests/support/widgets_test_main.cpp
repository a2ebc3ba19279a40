#include <QApplication>
#include "IsolatedEnvironment.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testsupport::isolateEnvironment();
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
