#include "UserDefaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(UserDefaults, RegisteredDefaultAnswersUntilAValueIsStored)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("settings.ini");
    {
        UserDefaults defaults(ini);
        defaults.registerDefaults({{"Count", 2}, {"Name", "x"}});
        EXPECT_EQ(defaults.integerForKey("Count"), 2);
        EXPECT_FALSE(defaults.hasStoredValue("Count"));
        EXPECT_FALSE(defaults.objectForKey("Absent").isValid());

        defaults.setObject("Count", 5);
        EXPECT_EQ(defaults.integerForKey("Count"), 5);
        defaults.synchronize();
    }
    {
        // A new process sees the stored value but not the registration.
        UserDefaults again(ini);
        EXPECT_EQ(again.integerForKey("Count"), 5);
        EXPECT_FALSE(again.objectForKey("Name").isValid());
        again.registerDefaults({{"Count", 2}});
        again.removeObjectForKey("Count");
        EXPECT_EQ(again.integerForKey("Count"), 2);
    }
}
