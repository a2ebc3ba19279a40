#include "Workspace.h"

#include <gtest/gtest.h>

// Only https links with a host and without credentials are opened.
TEST(Workspace, OpenableLinks)
{
    const struct {
        const char* url;
        bool ok;
    } cases[] = {
        {"https://example.org/help", true},
        {"http://example.org", false},
        {"file:///etc/passwd", false},
        {"https://user:secret@example.org", false},
        {"https://", false},
        {"", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Workspace::isOpenableLink(QUrl(QString::fromLatin1(c.url))), c.ok) << c.url;
}
