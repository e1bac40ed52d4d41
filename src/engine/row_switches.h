#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "core/input_words.h"
#include "core/value.h"

namespace Vekton_Impl {

// What the rows of a block's conditions switch, as the plan of the block
// found them: for each member whose own evaluation switches rows (a
// condition), a table by row number of the member each row switches and the
// input there. A switch reads the rows a condition hands it in the order it
// hands them, so a row's entry is small: what every switch reads, apart from
// where the input's value lies, which only a dependent that reads the
// switched values needs.
//
// Call order: clear(members), then for each condition member in turn
// begin(m), add(...) for each of its rows in row order, end(m); then
// tableOf(m) until the next clear.
class RowSwitches {
public:
    // What one row switches.
    struct Row {
        int member;    // the member it switches, updated from the columns; -1: the row switches it itself
        int position;  // the input switched
        int held;      // its registration where the block holds it (an entry of heldLinks), or -1
        int from;      // the member that input is, or -1
    };
    // A row, where the rows are taken by input position.
    struct Placed {
        const DataStructures::Value* at;  // its input's source (see ColumnSource)
        int held;                         // its registration held
        int from;                         // the member its input is, or -1
    };
    // The rows of one condition, by row number.
    struct Table {
        const Row* rows = nullptr;                        // rows[r]: what row r switches
        const DataStructures::Value* const* at = nullptr;  // at[r]: its input's source (see ColumnSource)
        int size = 0;                                     // rows in the table
        bool oneMember = false;                           // every row switches one member, the first's
        // Where every row switches its own input of that member, held by
        // the block: the inputs as bits (count 0 otherwise), and their rows
        // by increasing input position.
        InputWords inputs{nullptr, nullptr, 0, 0};
        const Placed* byPosition = nullptr;
        // Where their registrations lie evenly spaced by position: the
        // registration of byPosition[p] is the first's plus p * heldStep.
        bool heldEvenly = false;
        int heldStep = 0;
    };

    // No table, for a plan of `members` members.
    void clear(std::size_t members);
    // Opens the table of member m.
    void begin(int m);
    // Appends the next row of the open table.
    void add(const Row& row, const DataStructures::Value* at);
    // Closes the table of member m.
    void end(int m);
    // The table of member m (size 0 where it switches no rows).
    Table tableOf(int m) const {
        const auto i = static_cast<std::size_t>(m);
        const int first = firstRow[i];
        if (first < 0) return Table{};
        Table table{rows.data() + first, sources.data() + first, rowCount[i], oneMember[i] != 0};
        if (wordsAt[i] >= 0) {
            const auto at = static_cast<std::size_t>(wordsAt[i]);
            table.inputs = InputWords{&words[at], &masks[at], wordCount[i], rowCount[i]};
            table.byPosition = &placed[static_cast<std::size_t>(first)];
            table.heldEvenly = heldSteps[i] != unevenlyHeld;
            table.heldStep = heldSteps[i];
        }
        return table;
    }
    // Most rows of one table.
    int widest() const { return mostRows; }
    // Most words of the inputs of one table.
    int widestWords() const { return mostWords; }

private:
    std::vector<Row> rows;                                // the tables, member after member
    std::vector<const DataStructures::Value*> sources;   // by entry of `rows`: its input's source
    std::vector<int> firstRow;                            // by member: its table in `rows` from here, or -1
    std::vector<int> rowCount;                            // by member: its table's rows
    std::vector<unsigned char> oneMember;                 // by member: its rows switch one member
    std::vector<int> wordsAt;                             // by member: its table's inputs in `words` from here, or -1
    std::vector<int> wordCount;                           // by member: how many words
    std::vector<int> words;                               // the tables' input words, table after table
    std::vector<std::uint64_t> masks;                     // by entry of `words`: its inputs
    std::vector<Placed> placed;                           // by entry of `rows`: the table's rows by position
    std::vector<int> heldSteps;                           // by member: the step between its rows' registrations, or unevenlyHeld
    std::vector<int> byPosition;                          // scratch of end: a table's rows by position
    int mostRows = 0;
    int mostWords = 0;

    static constexpr int unevenlyHeld = std::numeric_limits<int>::min();  // registrations not evenly spaced
};

}  // namespace Vekton_Impl
