#pragma once

#include <utility>
#include <vector>

#include "core/column_inputs.h"
#include "core/value.h"

namespace Vekton_Impl {

class Composite;
class Env;
class Term;

// The futures of a layer evaluated a block at a time, term by term: every
// term the layer's random data reach is evaluated across the block in one
// loop of its kind's column form, where the scheduler would run once per
// future.
//
// A future follows the pattern of a recorded one when the same terms move
// in it: its propagation then pushes and pops the same terms in the same
// order, so each composite is told the same changed inputs in the same
// order, and its column form, given that list, yields exactly the values
// and state of its evaluation future after future. A block is evaluated
// and checked against the pattern; a block in which some future departs
// from it is given up (the terms' state put back) and those futures run
// one at a time, the last of them recorded as the new pattern.
class FutureColumns {
public:
    // Most futures evaluated per block.
    static constexpr long widest = 32;
    // Fewest futures per block worth evaluating so; fewer leave every future alone.
    static constexpr long narrowest = 4;
    // Most bytes the columns of one block take.
    static constexpr std::size_t columnBytes = std::size_t{8} << 20;

    // False: every future runs alone, as the evaluation the blocks must equal.
    bool enabled = true;

    // Finds the terms the random data of `layer` reach and how each reads
    // its inputs; false when one has no column form, lies on another layer,
    // or the layer's futures carry messages. The terms outside keep their
    // values while the layer's futures run: they are read once, now.
    bool plan(Env& env, int layer);
    // Starts recording the pattern of the next future.
    void beginPattern();
    // Before the evaluation of `composite` in the recorded future: keeps its changed inputs.
    void noteEvaluation(const Composite& composite);
    // After the recorded future: keeps which terms moved; false when the
    // future cannot serve as a pattern.
    bool endPattern();
    // Futures per block of the planned layer.
    long width() const { return blockWidth; }
    // Evaluates the futures at positions first.. (at most width(), fewer
    // than end) of the planned layer of `env` when all follow the pattern,
    // records the stores' values and leaves every term as the last of them
    // left it; returns how many (0: the block was given up, nothing changed).
    long evaluateBlock(Env& env, int first, int end);

private:
    // What a term moving with the futures holds.
    struct Member {
        Term* term;                 // the random data or composite
        Composite* composite;       // null for random data
        int store = -1;             // the store the random data loads from
        int changedAt = 0;          // its changed inputs in `changed`, from here
        int changedCount = 0;       // how many
        int sourcesAt = 0;          // its inputs' sources in `sources`, from here
        bool evaluated = false;     // evaluated in the pattern (random data: always loaded)
        bool moves = false;         // told its consumers in the pattern
    };

    // The first value of member m's column (future 0 of the block); entry -1 is its value before.
    DataStructures::Value* column(int m) {
        return &values[static_cast<std::size_t>(m) * static_cast<std::size_t>(blockWidth + 1) + 1];
    }
    // The first future of `width` in which member m's column departs from the pattern, or width.
    long firstDeparture(int m, long width);
    // The member a term is, or -1.
    int memberOf(const Term* term) const;

    Env* env = nullptr;
    int layer = 0;
    long blockWidth = widest;                    // futures per block, as many as the column bytes allow
    std::vector<Member> members;                 // random data first, then composites in depth order
    std::vector<int> order;                      // the composite members in depth order
    std::vector<int> memberOfComposite;          // by composite id: the member, or -1
    std::vector<std::pair<const Term*, int>> memberOfData;  // the loaded data terms, sorted: member, or -1 when steady
    std::vector<Term*> steadyData;               // data terms loaded with one value for every future
    std::vector<ColumnSource> sources;           // inputs of the composite members, by input position
    std::vector<DataStructures::Value> kept;     // values of inputs outside the members
    std::vector<int> changed;                    // the pattern's changed inputs, member after member
    std::vector<DataStructures::Value> values;   // the columns, blockWidth + 1 values per member
    std::vector<ColumnExtra> extras;             // the composite members' state before the block
    std::vector<std::pair<int, int>> feeds;      // (store, member or -1 for the term's one value) per store feed
    std::vector<const Term*> feedTerms;          // the fed term per feed
    bool recording = false;                      // the pattern is being recorded
    bool patternFit = false;                     // the recorded future evaluated members only
};

}  // namespace Vekton_Impl
