#pragma once

namespace Corrobane {

// The typical length of a piece of work that recurs (a step of a pass, an
// iteration of a search, a full score): the median of the last few lengths
// measured. One length stretched by the machine rather than by the work (the
// process descheduled for a while) moves it little, and it is forgotten once
// a few more are in: the estimate never outlives the readings that made it.
//
// Lengths come either measured whole (add) or from the readings of a clock
// taken as each piece ends (ended). A clock coarser than the work shows no
// time between most readings; the time between two readings that differ is
// then shared among the pieces that ended since the earlier one.
class TypicalDuration {
public:
    // Takes a length measured whole, in seconds.
    void add(double seconds);
    // Notes that a piece ended at clock reading `now`.
    void ended(double now);
    // Takes `now` as the reading from which the next piece counts: what ran
    // since the last reading was no piece of this work.
    void resume(double now);
    // The median of the lengths kept (the larger middle one of an even
    // number), in seconds; 0 before any.
    double seconds() const { return median; }
    // True before the first length.
    bool empty() const { return count == 0; }

private:
    static constexpr int kept = 7;  // lengths the median is taken over

    double lengths[kept] = {};  // the last `count` lengths, the newest at next - 1 (cyclically)
    int count = 0;
    int next = 0;
    double median = 0;
    double lastReading = 0;  // the reading the pieces since count from
    int piecesSinceReading = 0;
    bool reading = false;  // lastReading holds a reading
};

}  // namespace Corrobane
