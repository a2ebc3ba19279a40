#include "TCRTimeLine.h"

#include <gtest/gtest.h>

// The edit sheet's arithmetic: the part's time line against the source's,
// the typed-time bounds, splitting, split-off names and the end of a part.

using namespace TCRTimeLine;

TEST(TCRTimeLine, PartAndKeptRangeAsTheSheetShowsThem)
{
    struct Case {
        Ranges item;
        PartView shown;
    };
    const Case cases[] = {
        // A part from 40 s of 60 s keeping 50 s to 70 s.
        {{40, 60, 50, 20}, {60, 10, 20, 10, 30, 20}},
        // Never split: both time lines coincide.
        {{0, 100, 10, 80}, {100, 10, 80, 10, 90, 80}},
        {{80, 20, 80, 20}, {20, 0, 20, 0, 20, 20}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(partView(c.item), c.shown) << c.item.dSplitStart;
        // Writing the band back gives the item its kept range again.
        EXPECT_EQ(withBand(c.item, c.shown.bandStart, c.shown.bandLength), c.item);
    }
    const Ranges part{40, 60, 50, 20};
    EXPECT_EQ(toSource(part, 30), 70.0);
    EXPECT_EQ(toPart(part, 70), 30.0);
    EXPECT_EQ(withBand(part, 5, 12), (Ranges{40, 60, 45, 12}));
    EXPECT_EQ(reset(part), (Ranges{40, 60, 40, 60}));
}

TEST(TCRTimeLine, TypedTimesStayInsideThePart)
{
    // Start 10 s and end 30 s shown, part 60 s long.
    struct Case {
        bool start;
        double value;
        bool valid;
    };
    const Case cases[] = {
        {true, 0, true},    {true, 29.9, true}, {true, 31, false},  {true, -1, false},
        {false, 10.1, true}, {false, 60, true}, {false, 61, false}, {false, 9, false},
        // An empty kept range converts nothing: start and end must differ.
        {true, 30, false},  {false, 10, false},
    };
    for (const Case& c : cases) {
        const bool valid = c.start ? isValidStart(c.value, 30) : isValidEnd(c.value, 10, 60);
        EXPECT_EQ(valid, c.valid) << (c.start ? "start " : "end ") << c.value;
    }
}

TEST(TCRTimeLine, SplittingEndsThePartAndTheNewOneKeepsTheRest)
{
    struct Case {
        Ranges item;
        double position; // part time
        Ranges current;
        Ranges added;
    };
    const Case cases[] = {
        // 100 s kept 10 s to 90 s, split at 80 s.
        {{0, 100, 10, 80}, 80, {0, 80, 10, 70}, {80, 20, 80, 20}},
        // A part from 40 s keeping 50 s to 70 s, split at 65 s: the new part
        // keeps all of 65 s to 100 s, beyond the old kept end.
        {{40, 60, 50, 20}, 25, {40, 25, 50, 15}, {65, 35, 65, 35}},
    };
    for (const Case& c : cases) {
        const Split s = split(c.item, c.position);
        EXPECT_EQ(s.current, c.current) << c.position;
        EXPECT_EQ(s.added, c.added) << c.position;
    }
}

TEST(TCRTimeLine, SplitOffPartsGetTheFirstFreeNumberedName)
{
    struct Case {
        QString base;
        QStringList taken;
        QString name;
    };
    const Case cases[] = {
        {"clip", {"clip"}, "clip(1)"},
        {"clip", {"clip", "clip(1)"}, "clip(2)"},
        {"clip", {"clip(2)", "clip", "clip(1)"}, "clip(3)"},
        {"clip(1)", {"clip", "clip(1)", "clip(2)"}, "clip(1)(1)"},
        {"Clip", {"clip"}, "Clip"},
        {"%1 and %L2", {"%1 and %L2"}, "%1 and %L2(1)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(uniqueSplitName(c.base, c.taken), c.name) << c.taken.join(',').toStdString();
}

TEST(TCRTimeLine, APartEndsWithinASecondOfItsOwnEnd)
{
    const Ranges part{40, 60, 50, 20}; // ends at 100 s; the kept range at 70 s
    struct Case {
        double time;
        bool playerFinished;
        bool finished;
    };
    const Case cases[] = {
        {99.2, false, true}, {100.5, false, true}, {98.9, false, false},
        {70.5, false, false}, {60, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPartFinished(part, c.time, c.playerFinished), c.finished) << c.time;

    // A part of 0.34 s played whole: not ended at its start, where the
    // player waits for its first picture, and ended near its end.
    const Ranges shortPart{0, 0.34, 0, 0.34};
    const Case shortCases[] = {{0, false, false}, {0.1, false, false}, {0.3, false, true}, {0, true, true}};
    for (const Case& c : shortCases)
        EXPECT_EQ(isPartFinished(shortPart, c.time, c.playerFinished), c.finished) << c.time;
}
