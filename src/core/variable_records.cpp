/*
 * Ties variable terms to search records by list position: add stores the position in the term,
 * find checks it before use, and at turns a failed lookup into an exception.
 */
#include "core/variable_records.h"

#include <stdexcept>

#include "api/term_wrapper.h"
#include "core/variable_term.h"
#include "core/zorbe_variable.h"

namespace Vekton_Impl {

// The term's record must already be last in the list: with three records the index becomes 2.
void VariableRecords::add(VariableTerm* term) { term->recordIndex = static_cast<int>(records.size()) - 1; }

ZorbeVariable* VariableRecords::find(const Term* t) const {
    const auto* v = dynamic_cast<const VariableTerm*>(t);
    if (v == nullptr || v->recordIndex < 0 || static_cast<std::size_t>(v->recordIndex) >= records.size())
        return nullptr;
    ZorbeVariable* record = records[static_cast<std::size_t>(v->recordIndex)];
    // A term of another environment may carry a position that is valid here.
    return record->handle->main == t ? record : nullptr;
}

ZorbeVariable* VariableRecords::at(const Term* t) const {
    ZorbeVariable* record = find(t);
    if (record == nullptr) throw std::out_of_range("no search record for this term");
    return record;
}

}  // namespace Vekton_Impl
