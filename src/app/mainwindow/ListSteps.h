#pragma once

// The row a window's next and previous buttons step to in a list of `count`
// rows: the next after the last is the first, the previous before the first
// is the last. A row of -1 (none shown) steps to the first or the last.
namespace ListSteps {

constexpr int next(int row, int count)
{
    return row + 1 < count ? row + 1 : 0;
}

constexpr int previous(int row, int count)
{
    return row > 0 ? row - 1 : count - 1;
}

} // namespace ListSteps
