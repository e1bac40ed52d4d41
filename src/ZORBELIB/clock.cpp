#include "ZORBELIB/clock.h"

#include <ctime>

namespace Corrobane {

double wallClockSeconds() {
    std::timespec now{};
    std::timespec_get(&now, TIME_UTC);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace Corrobane
