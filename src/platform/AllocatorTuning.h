#pragma once

// How the C library's allocator hands memory back to the system.
//
// By default every thread's arena keeps the free space at its top up to a
// bound that grows with the largest block freed so far: tens of megabytes
// once a few pictures have been decoded. malloc_trim cannot hand that top
// back for any arena but the main one, so reading many files on several
// threads left megabytes on every reader's arena for as long as the program
// ran. With fixed bounds, blocks up to kMmapThreshold come from the arenas
// (where the growing bound ends anyway, so decoding keeps reusing them), and
// an arena hands its free top back once it passes kTrimThreshold.
//
// The number of arenas stays the library's own: with fewer, the window's
// thread shares one with a player's threads and waits on its lock while they
// hand back tens of megabytes.
namespace AllocatorTuning {

constexpr int kMmapThreshold = 32 << 20;
constexpr int kTrimThreshold = 1 << 20;

// Once, at the start of main, before other threads run.
void apply();

} // namespace AllocatorTuning
