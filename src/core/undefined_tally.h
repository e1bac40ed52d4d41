#pragma once

#include <cstddef>
#include <vector>

#include "core/value.h"

namespace Vekton_Impl {

// How many of a term's inputs hold an undefined value, kept current from the
// inputs that changed: a statistic over the futures (or scenario slots) is
// undefined while any value it reads is. Each input's flag as last noted is
// kept, so an input noted twice counts once.
class UndefinedTally {
public:
    // Over inputs 0..n-1, all noted defined.
    explicit UndefinedTally(int n) : marks(static_cast<std::size_t>(n), 0) {}
    // Input i holds v now.
    void note(int i, const DataStructures::Value& v) {
        const unsigned char mark = v.undefined != 0 ? 1 : 0;
        count += static_cast<int>(mark) - static_cast<int>(marks[static_cast<std::size_t>(i)]);
        marks[static_cast<std::size_t>(i)] = mark;
    }
    // Input i no longer counts.
    void forget(int i) { note(i, DataStructures::Value()); }
    // True while an input noted holds an undefined value.
    bool any() const { return count != 0; }

private:
    std::vector<unsigned char> marks;  // 1 where input i was last noted undefined
    int count = 0;                     // the ones among marks
};

}  // namespace Vekton_Impl
