#pragma once

namespace Corrobane {

// The current calendar time (UTC) in seconds, with nanoseconds as the fraction.
double wallClockSeconds();
// The calendar time from the coarse clock: a fraction of the cost of
// wallClockSeconds, at most a few milliseconds behind it.
double coarseClockSeconds();
// Seconds between two successive values of the coarse clock.
double coarseClockResolution();

}  // namespace Corrobane
