#pragma once

namespace Corrobane {

// The current calendar time (UTC) in seconds, with nanoseconds as the fraction.
double wallClockSeconds();

}  // namespace Corrobane
