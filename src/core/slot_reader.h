#pragma once

#include <cstddef>
#include <vector>

#include "core/column_inputs.h"
#include "core/slot_store.h"

namespace Vekton_Impl {

// How a term over every slot of a column of scenario slots reads them,
// registered once with the column instead of once with a term standing for
// each slot. Its first `Lead` inputs are terms of its own and input `Lead`
// is the column; it numbers its values as a term over the leading terms and
// then one term per slot would number its inputs (slot j at Lead + j), and
// takes the column's report of a change for the reports of the slots that
// change told, in ascending slot order, as those terms report them.
template <int Lead = 0>
class SlotReader {
public:
    // Over the slots of `column`, after `Lead` terms.
    explicit SlotReader(const SlotStore* column) : column(column) {}
    // The number of values: the leading terms' and the slots'.
    int values() const { return Lead + column->size(); }
    // The values, the leading ones read from `terms` (the term's inputs).
    SlotsAsInputs<Lead> inputs(Term* const* terms) const { return SlotsAsInputs<Lead>(column, terms); }
    // The changes `reported` (input positions in order of report) as value
    // positions in order of report, listed where there are at most `most`
    // of them, else counted alone (the list null).
    template <class Reported>
    ColumnChanges changes(const Reported& reported, std::size_t most) {
        std::size_t count = 0;
        for (int p : reported) count += p < Lead ? 1 : static_cast<std::size_t>(column->toldSlotCount());
        if (count > most) return ColumnChanges{nullptr, static_cast<int>(count)};
        if (list.size() < count) list.resize(count);
        int* at = list.data();
        for (int p : reported) {
            if (p < Lead) *at++ = p;
            else at = column->listToldSlots(at, Lead);
        }
        return ColumnChanges{list.data(), static_cast<int>(count)};
    }

private:
    const SlotStore* column;
    std::vector<int> list;  // scratch: the changes listed
};

}  // namespace Vekton_Impl
