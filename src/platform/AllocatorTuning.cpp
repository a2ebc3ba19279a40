/*
 * Replaces glibc's growing mmap and trim bounds with fixed ones.
 */
#include "AllocatorTuning.h"

#include <malloc.h>

void AllocatorTuning::apply()
{
    mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
}
