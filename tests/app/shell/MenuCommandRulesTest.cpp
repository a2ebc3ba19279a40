/*
 * Checks MenuCommandRules::isEnabled against truth tables. Each row builds a MenuState, and its
 * string holds one character per column command, in column order: '+' for enabled and '-' for
 * disabled. A wrong rule therefore shows up as a single differing character at that command's
 * position.
 */
#include "MenuCommandRules.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

struct Row {
    const char* state;
    MenuState s;
    // Convert, Trim, Import, Delete, Settings, Rename, Clear, Reveal, About, Quit
    std::string enabled;
};

// The order here must match the characters of each row's enabled string.
const MenuCommand kColumns[] = {MenuCommand::Convert, MenuCommand::Trim,   MenuCommand::Import,
                                MenuCommand::Delete,  MenuCommand::Settings, MenuCommand::Rename,
                                MenuCommand::ClearLibrary, MenuCommand::Reveal, MenuCommand::About,
                                MenuCommand::Quit};

} // namespace

TEST(MenuCommandRules, EnableTable)
{
    // For example, "empty list" gives "--+----+++": only Import, Reveal, About and Quit are
    // enabled. "full screen" leaves only Convert, Trim, About and Quit.
    const Row rows[] = {
        {"empty list", {0, false, false, false, false, false}, "--+----+++"},
        {"items, no selection", {3, false, false, false, false, false}, "+++----+++"},
        {"a selection", {3, true, false, false, false, false}, "++++++++++"},
        {"a sheet up", {3, true, true, false, false, false}, "--------++"},
        {"full screen", {3, true, false, true, false, false}, "++------++"},
    };
    for (const Row& r : rows) {
        std::string got;
        for (MenuCommand c : kColumns)
            got += MenuCommandRules::isEnabled(c, r.s) ? '+' : '-';
        EXPECT_EQ(got, r.enabled) << r.state;
    }
}

TEST(MenuCommandRules, AddressCommandsNeedTheirAddress)
{
    MenuState s;
    EXPECT_FALSE(MenuCommandRules::isEnabled(MenuCommand::Website, s));
    EXPECT_FALSE(MenuCommandRules::isEnabled(MenuCommand::Help, s));
    EXPECT_FALSE(MenuCommandRules::isEnabled(MenuCommand::Rate, s));
    // Both flags are set together here, so this test does not show which flag each command needs,
    // only that the sheet does not block them.
    s.hasWebsite = true;
    s.hasStorePage = true;
    s.sheetUp = true; // not the main window's commands
    EXPECT_TRUE(MenuCommandRules::isEnabled(MenuCommand::Website, s));
    EXPECT_TRUE(MenuCommandRules::isEnabled(MenuCommand::Help, s));
    EXPECT_TRUE(MenuCommandRules::isEnabled(MenuCommand::Rate, s));
}

// The preview's commands: full screen stays available while it hides the
// window, so the way out is never closed; a snapshot needs a picture of the
// previewed video item on screen.
TEST(MenuCommandRules, PreviewCommands)
{
    const MenuCommand columns[] = {MenuCommand::PlayPause, MenuCommand::PlayFromStart, MenuCommand::Stop,
                                   MenuCommand::PlayPrevious, MenuCommand::PlayNext, MenuCommand::FullScreen,
                                   MenuCommand::SnapShot};
    // A selection follows from the count, so every row with items also has a selection.
    auto state = [](int count, bool sheet, bool full, bool picture) {
        MenuState s;
        s.mediaCount = count;
        s.hasSelection = count > 0;
        s.sheetUp = sheet;
        s.fullScreen = full;
        s.snapshotReady = picture;
        return s;
    };
    // "items, no picture" and "a picture on screen" differ only in the last character, because
    // SnapShot alone depends on snapshotReady. In full screen only FullScreen stays on, and with a
    // sheet up nothing is enabled.
    const Row rows[] = {
        {"empty list", state(0, false, false, false), "--+--+-"},
        {"items, no picture", state(2, false, false, false), "++++++-"},
        {"a picture on screen", state(2, false, false, true), "+++++++"},
        {"full screen", state(2, false, true, true), "-----+-"},
        {"a sheet up", state(2, true, false, true), "-------"},
    };
    for (const Row& r : rows) {
        std::string got;
        for (MenuCommand c : columns)
            got += MenuCommandRules::isEnabled(c, r.s) ? '+' : '-';
        EXPECT_EQ(got, r.enabled) << r.state;
    }
}
