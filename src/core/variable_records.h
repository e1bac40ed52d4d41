#pragma once

#include <cstddef>
#include <vector>

namespace Vekton_Impl {

class Term;
class VariableTerm;
class ZorbeVariable;

// The search record of each decision variable's main term, looked up through
// the term: the term keeps its record's position in the environment's record
// list, so the registry holds nothing per variable.
class VariableRecords {
public:
    // A registry over `records`, the environment's list of search records.
    explicit VariableRecords(const std::vector<ZorbeVariable*>& records) : records(records) {}
    VariableRecords(const VariableRecords&) = delete;
    VariableRecords& operator=(const VariableRecords&) = delete;

    // Makes the last record of the list term's record.
    void add(VariableTerm* term);
    // The record of t; null when t is not the main term of a registered variable.
    ZorbeVariable* find(const Term* t) const;
    // The record of t; throws std::out_of_range when t has none.
    ZorbeVariable* at(const Term* t) const;
    // Number of registered variables: every record of the list has its term.
    std::size_t size() const { return records.size(); }

private:
    const std::vector<ZorbeVariable*>& records;
};

}  // namespace Vekton_Impl
