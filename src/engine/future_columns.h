#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/column_inputs.h"
#include "core/composite_term.h"
#include "core/switching_hook.h"
#include "core/telling_hook.h"
#include "core/value.h"
#include "engine/column_moves.h"
#include "engine/dirty_heap.h"
#include "engine/future_links.h"
#include "engine/future_plan.h"
#include "engine/heap_replays.h"
#include "engine/replayed_moves.h"
#include "engine/row_switches.h"

namespace Vekton_Impl {

class Composite;
class ConditionRows;
class DynamicCompositeTerm;
class Env;
class Term;

// The futures of a layer evaluated a block at a time, term by term: every
// term the layer's random data reach is evaluated across the block in one
// loop of its kind's column form, where the scheduler would run once per
// future. A term without a column form is evaluated future by future
// within the block, as the propagation would evaluate it: its inputs' terms
// take their values in that future, the changes are reported to it and it
// tells nobody; the rest of the block keeps its columns. A term that sets
// results in leaves (a linear program, a sorting, an equation system, a
// user-defined vector, an order statistic's position) is evaluated so, its
// leaves holding columns read from them after each future; the block notes
// which leaves, and whether the term itself, told in each future and in
// which order, and a replayed propagation that pops the term tells so.
//
// In each future a term is evaluated when an input moved, and its value
// then depends on its inputs' values alone, except for an update that adds
// several moves in the order they were reported (a sum's). That order is
// the order in which the propagation popped the moving inputs, which
// depends on every push and pop of the future before them. A recorded
// future gives it: where every term below the update's moved as in the
// recorded future, the propagation pushed and popped the same terms in the
// same order, and the update takes the recorded list. Elsewhere the
// propagation is replayed on a heap of its own, from which terms moved, up
// to the update's depth; the replays are kept for the next full evaluation
// (KeptReplays).
//
// A term whose registrations follow its inputs' values (an `if_`'s branch)
// is told in a future only by the inputs it is registered with there: the
// block follows its registrations future by future (MovingLinks).
//
// While it evaluates a term future by future, the block is its
// environment's telling hook and stops every telling.
//
// The blocks from a pattern to the layer's last future make a run. From one
// block to the next a member's value passes in its column, not in its term:
// a block reads each term only through its column form, and the terms take
// their values when the run ends. A term evaluated future by future is given
// its inputs' values in each future it is evaluated in.
//
// A condition switches the inputs of its rows' dependents on and off, and
// whether an input's move reaches such a dependent then depends on whether
// the input was popped before or after the condition. The conditions, the
// dependents they switch and every term above them are therefore evaluated
// by their own evaluation, future after future, in the propagation of each
// future replayed on the environment's own heap: the terms below them take
// their values from their columns as they are popped and tell as they moved
// there. So are the terms whose updates may read the order of changes from
// inputs of one depth: the heap pops those in an order that the switches'
// schedulings change. Inputs of different depths are popped in depth order
// whatever the heap holds. A switched member whose kind updates from the
// columns (Composite::updatesFromColumns) takes its switches and its
// evaluations there from the columns of its inputs, each input's value as
// the replayed future holds it at that moment: its value in that future
// once popped, else its value in the future before. The registrations its
// switches make and free with a member telling from its column are held by
// the block, which tells them from its own lists and makes or frees them
// when it ends. Where every switched member is a condition or updates from
// the columns, nothing but the block schedules: the replays run on a heap
// of the block's own, by member, which follows the runs of earlier futures
// (DirtyHeap branches) instead of sifting.
//
// A term given messages queued for the layer (a condition's switches from
// a layer below) is switched as a condition's dependent is, and so is every
// term above it: it takes each future's messages itself where the replay of
// that future starts, before the future's data tell, as the propagation
// takes them.
//
// A condition whose rows' dependents all lie on other layers switches
// nothing the block evaluates: its switches are messages to those layers
// for the future evaluated. It is evaluated future by future after the
// columns, the senders of each future in depth order as the propagation
// pops them, so each future's messages are queued in the heap's order;
// senders of one depth, or a condition switching both its own layer and
// another, keep every condition to the replays.
//
// Where no switched member reads the order of its changes (a conditioned
// sum adds them in input order) and every input a condition switches lies
// deeper than the condition, each future needs no replay: its switched
// members are evaluated in depth order, each told by its inputs that moved
// in that future and that it is registered with (planOrderFree).
//
// Many pops of such a replay change nothing but which members wait (quiet,
// see quietNow): for each run the heap keeps, the block marks the stretches
// of such pops, which a replay that follows that run takes at once
// (FoldTables).
//
// Its members are defined by concern: planning in future_plan.cpp, the
// block's columns and commit in future_columns.cpp, the replayed order of
// changes in future_replays.cpp, the moving registrations in
// future_links.cpp, the switched members in switched_futures.cpp and,
// where they need no replay, in order_free_futures.cpp, what
// the members tell in their replays in switched_tellings.cpp (the data in
// data_tellings.cpp, inline tellings in replay_tellings.h) and the
// checked block in fast_path_checks.cpp.
class FutureColumns final : public TellingHook, public SwitchingHook {
public:
    // Most futures evaluated per block.
    static constexpr long widest = 32;
    // Fewest futures per block within `columnBytes`: each block reads every
    // member's term once (its kind's column form is called on it), and the
    // terms of a large layer lie far apart in memory, so a block must be
    // wide enough to share that cost among many futures. A layer too large
    // for `columnBytes` at this width takes blocks of this width still: the
    // widest would gain it a few percent for twice the bytes, which the
    // columns keep between evaluations.
    static constexpr long narrowest = 16;
    static_assert(widest <= realsWidest, "a block's columns are given as doubles");

    // False: every future runs alone, as the evaluation the blocks must equal.
    bool enabled = true;
    // Most bytes the columns of one block take, unless the narrowest block needs more (see narrowest).
    std::size_t columnBytes = std::size_t{64} << 20;
    // Blocks evaluated so far, by this object and by those of the layers above (see ofLayer).
    long blocks = 0;

    // The blocks of `layer`: this object's for the first layer; above it,
    // an object of the layer's own, made on first use and given this one's
    // settings, so that each layer keeps its plan while the others plan theirs.
    FutureColumns& ofLayer(int layer);

    // Finds the terms the random data of `layer` reach and how each reads
    // its inputs, and the terms its futures' messages reach; false when one
    // lies on another layer, has no column form and neither keeps its links
    // nor switches rows, or moving registrations cannot be followed (see
    // planLinks, orderMembers) or would be moved by a condition's replays. The terms
    // outside keep their values while the layer's futures run: the blocks
    // read them where they lie. A plan made before for the same layer is
    // kept while the graph stays as it was where it touches the layer (see
    // KeptPlan) and no member's registrations move or are switched: only
    // the terms' states are read again.
    bool plan(Env& env, int layer);
    // Makes the next plan of every layer afresh, each with a pattern of its own.
    void forgetPlan();
    // True when the plan was kept with the pattern recorded under it, which
    // serves again: the blocks may start at once.
    bool holdsPattern() const { return patternHeld; }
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
    // than end) of the planned layer of `env` and records the stores'
    // values; the block that reaches end leaves every term as the last
    // future left it. Returns how many futures it evaluated.
    long evaluateBlock(Env& env, int first, int end);

private:
    // Plans `layer` of `env` from its graph (see plan).
    bool planAfresh(Env& env, int layer);
    // Reads again what the kept plan took from the terms' states: the
    // layer's messages and data, the kinds' column forms; false when the
    // plan no longer fits them.
    bool refreshPlan(Env& env);
    // Lists the terms the layer's stores record, and the member each is or -1.
    void planFeeds(const Env& env);
    // Takes the doubles and forms of the inputs outside the members that a fold reads, as they are now.
    void readOutside();
    // A term evaluated future by future inside a block tells nobody: its consumers read its column.
    // A result leaf of the member evaluated notes that it told (see toldResults).
    bool beforeTelling(const DependentList& consumers) override;
    // A condition's switches of members that update from the columns: switched from them here.
    int beforeSwitches(const ConditionRows& rows, const int* list, int count, bool on) override;

    // What a term moving with the futures holds.
    struct Member {
        Term* term;                 // the random data or composite
        Composite* composite;       // null for random data
        int store = -1;             // the store the random data loads from
        int changedAt = 0;          // its changed inputs in the pattern, in `changed` from here
        int changedCount = 0;       // how many
        int keptBefore = 0;         // the changes its composite held when the noted future began (a program switched off keeps them)
        int sourcesAt = 0;          // its inputs' sources in `sources`, from here
        bool inColumns = false;     // every input has a column, listed in `sourceColumns` from sourcesAt
        bool columnar = true;       // evaluated by its kind's column form, else future by future
        bool evaluated = false;     // evaluated in the pattern (random data: always loaded)
        bool moves = false;         // told its consumers in the pattern
        bool offPattern = false;    // in some future of this block, evaluated or told otherwise than in the pattern
        bool evaluatedInRun = false;  // evaluated in some block of the run so far
        bool followed = false;      // with moving links: followed in each block (followLinks)
        int inputCount = 0;         // how many inputs the composite has
        DataStructures::Value before{};  // its value before its last evaluation in the run so far
        unsigned movingLinks = 0;   // the inputs whose registrations its evaluations move (Composite::movingLinks)
        int linksAt = -1;           // with moving links: its registrations in `links.states` from here
        bool switched = false;      // evaluated by its own evaluation in each future's replayed propagation
        bool fromColumns = false;   // switched, and evaluated at its pops from the columns
        bool feedsSwitched = false; // an input of a switched member, which reads its value as it is popped
        // Switched only because its update may read the order of its changes:
        // where it recomputes in full in every future of a block, the block
        // evaluates it by its column form before the replays.
        bool fullByColumn = false;
        bool columnThisBlock = false;  // so evaluated in this block: the replays tell from its column
        // A leaf a member evaluated future by future sets its results in
        // (Composite::resultLeaves): its column is read from the leaf after
        // each future. Such leaves come after the composites.
        bool result = false;
        int resultsAt = -1;         // a member with result leaves: their members in `resultList` from here
        int resultCount = 0;        // how many
        int toldAt = -1;            // a member with result leaves: its futures' entries in `toldRanges` from here
        // A condition whose rows' dependents all lie on other layers: its
        // switches are messages to those layers alone, and it is evaluated
        // future by future after the columns (see evaluateSenders).
        bool sendsOnly = false;
        // Given messages queued for this layer in some future of the run:
        // switched, it takes them where the replay of their future starts.
        bool receives = false;
        // Feeds a store and is not switched (whose column the replays may
        // change): its values of the block go to the store once it is evaluated (writeAhead).
        bool writesAhead = false;
    };
    // What a member does where a future's propagation is replayed: it tells
    // from its column (its term taking its values first when feeding a
    // switched member's own evaluation), or it is evaluated there, from the
    // columns or by its own evaluation.
    enum Role : unsigned char { passing, feeding, fromTheColumns, ownEvaluation };
    // True for the roles of a member evaluated where it is popped, which reads the changes told to it.
    static bool evaluatedThere(Role role) { return role == fromTheColumns || role == ownEvaluation; }
    // A registration with a member whose consumers keep their order, as a replayed propagation tells it.
    struct Tell {
        Composite* consumer;  // the consumer
        int member;     // the member it is
        int input;      // its input position
        int depth;      // its depth
        bool switched;  // a switched member, told; else only scheduled
        int held = -1;  // the registration held (an entry of `heldLinks`, see HeldLink); -1: made throughout
    };
    // A stretch of the data, which a replay tells in order where they moved.
    // The data of a run tell one member alone, a switched one that updates
    // from the columns, each one input: once that member is queued and past
    // a third of its inputs, the rest of the run tells it nothing it reads.
    struct DataRun {
        int first;   // its first datum
        int end;     // the datum after its last
        int member;  // the member its data tell; -1: a stretch of other data
        int inputsAt = 0;  // the inputs of the member its data tell, datum by datum, in `runInputs` from here
        // The registration held of its first datum's telling, the others'
        // following it one by one; -1: its tellings are made throughout.
        int heldFirst = -1;
    };
    // Fewest data of a run: fewer are told one by one.
    static constexpr int fewestInRun = 8;
    // What a replayed propagation reads of a member where it pops it.
    struct Replayed {
        int tellsAt;       // its consumers in `tells` from here; -1: switches reorder them, read its list
        int tellsCount;    // how many
        Role role;         // what it does there
        bool followsLinks; // with tellsAt -1: some registrations with it move, told as each future holds them
    };
    // A registration that switches make and free which the block holds: the
    // dependent switched from the columns only notes it, and it is made or
    // freed as the switches left it when the block ends, as the one
    // registration they change in its input's list. Whether it is made as
    // of the future replayed, and whether it switched in the block so far,
    // are bits of its entry in `heldStates`, which the switches write.
    struct HeldLink {
        int member;    // the dependent
        int position;  // its input position
        int tell;      // its entry in `tells`
    };
    // Bits of a registration held in `heldStates`.
    enum : unsigned char { heldMadeBit = 1, heldSwitchedBit = 2 };
    // True when the registration `told` is made as of the future replayed.
    bool madeNow(const Tell& told) const {
        return told.held < 0 || (heldStates[static_cast<std::size_t>(told.held)] & heldMadeBit) != 0;
    }
    // Orders the registrations switches make and free by the member they are with.
    struct LinkOrder {
        bool operator()(const std::pair<int, std::pair<int, int>>& a, int b) const { return a.first < b; }
        bool operator()(int a, const std::pair<int, std::pair<int, int>>& b) const { return a < b.first; }
    };
    // A registration with a member, as a replayed propagation tells it.
    struct Heard {
        int member;  // the consumer
        int input;   // its input position
        int depth;   // the consumer's depth
        int links;   // where the input's registration moves: the consumer's linksAt; else -1
    };
    // Fewest folds of doubles that read a member for it to give its doubles.
    static constexpr int foldsSharing = 2;
    // How many members ahead of the one evaluated the next terms are fetched.
    static constexpr std::size_t prefetchAhead = 8;
    // How many cache lines of a composite term a block fetches ahead: those its kinds' column forms touch.
    static constexpr std::size_t termLinesFetched = 4;
    // How many of a composite's first inputs a block fetches ahead where they keep their value through the block.
    static constexpr int outsideInputsFetched = 4;
    // How many terms ahead a loop that only reads or writes a value of each term fetches them.
    static constexpr std::size_t prefetchValuesAhead = 32;
    // How many data ahead of the one loaded their stores' values of the block are fetched.
    static constexpr std::size_t prefetchStoresAhead = 4;
    // Fewest bytes of doubles a layer's stores take over its futures for
    // the blocks to write them past the caches (see streamsStores); the
    // check build streams every layer's, so that its checked blocks take that way.
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    static constexpr std::size_t streamedStoreBytes = 0;
#else
    static constexpr std::size_t streamedStoreBytes = std::size_t{64} << 20;
#endif
    // Bits of a member's state in one future of a block.
    enum : unsigned char { movedBit = ColumnMoves::movedBit, evaluatedBit = ColumnMoves::evaluatedBit };

    // The first value of member m's column (future 0 of the block); entry -1 is its value before.
    DataStructures::Value* column(int m) {
        return &values[static_cast<std::size_t>(m) * static_cast<std::size_t>(blockWidth + 1) + 1];
    }
    // Member m's column as doubles (see ColumnSource), from future 0 of the block, where it gives them.
    double* realsOf(int m) {
        return &reals[static_cast<std::size_t>(realsAt[static_cast<std::size_t>(m)]) * static_cast<std::size_t>(blockWidth)];
    }
    // Member m's state bits, future by future.
    unsigned char* stateOf(int m) { return &states[static_cast<std::size_t>(m) * static_cast<std::size_t>(blockWidth)]; }
    // Finds the members whose registrations move and the terms they move
    // between; false when two such registrations go to one term.
    bool planLinks();
    // Orders the composite members for evaluation; false when no order lets
    // every replay of an update's order see what it needs.
    bool orderMembers();
    // Where nothing is switched: moves each member whose update never reads
    // the order of its changes up to just after its last input (and its
    // follow), and each follow of registrations up to just after the inputs
    // that decide them, keeping `order` an order of inputs before readers.
    void placeNearInputs();
    // The member a term is, or -1.
    int memberOf(const Term* term) const;
    // The member that input i of composite member `member` is and whose moves reach it, or -1.
    int telling(const Member& member, int i) const;
    // True when the update of member m by `count` changed inputs reads their order.
    static bool readsOrder(const Member& member, int count);
    // Evaluates composite member m without a column form future by future
    // over futures first.. of the block: its inputs' terms take their
    // values, the changes are reported to it and its telling stops here.
    void evaluateAlone(Env& e, int m, int first, long width);
    // Starts member m's column from the value its member ended the block
    // before with; the first block of a run, from the value its term holds.
    DataStructures::Value* startColumn(int m);
    // Evaluates composite member m in future k of the block alone, as
    // evaluateAlone does, with the changed inputs `given`.
    void evaluateAloneAt(Env& e, int m, int first, long k, const ColumnChanges& given);
    // Marks the conditions that only send messages to other layers
    // (Member::sendsOnly), where their messages keep the heap's order when
    // evaluated in depth order future after future: no other condition of
    // the layer sends any, and no two of them share a depth.
    void planSenders();
    // Evaluates the conditions that only send messages over futures first..
    // of the block, future after future and in each in depth order, as the
    // propagation queues their messages.
    void evaluateSenders(Env& e, int first, long width);
    // Fills `changes` with the changed inputs of composite member m in futures 0..width-1.
    void gatherChanges(int m, long width);
    // True, with `changes` filled, when switched member m is evaluated by its
    // column form in this block: it may be (fullByColumn) and recomputes in
    // full in every future; the replays then tell from its column.
    bool fullThroughout(int m, long width);
    // Member m is replayed again from the next block on, if this one evaluated it by its column.
    void unsetColumnThisBlock(int m);
    // Follows the registrations of member m whose links move with its other
    // inputs, future by future, from those it holds before the block.
    void followLinks(int m, long width);
    // Fills `changes` for member m with moving links: in each future the
    // inputs it is registered with that moved.
    void hearLinks(int m, long width);
    // The registrations of member m with moving links, future by future
    // (entry k: at the start of future k; k = width: after the block).
    LinkState* linksOf(int m) {
        return &links.states[static_cast<std::size_t>(members[static_cast<std::size_t>(m)].linksAt)];
    }
    // The position of the future in which member m with moving links last
    // joined one of `inputs` before future k of the block (one it holds remade there).
    long lastJoin(int m, long k, unsigned inputs = ~0u);
    // Notes, for the blocks after this one `width` wide, where each member with moving links last joined each input.
    void noteJoins(long width);
    // Calls notify(member, input position, depth) for each moving
    // registration with member d that future k holds remade, the newest first.
    template <class Notify>
    void notifyRemade(int d, long k, Notify notify);
    // Appends to `ordered` the changed inputs of composite member m in
    // future k in order of report, replaying the future's propagation up
    // to m's depth; returns where they start. The block is `width` wide.
    long replayOrder(int m, long k, long width);
    // Reads the block's replayed moves (ReplayedMoves) for the replays of member m, once per block.
    void readReplayedMoves(int m, long width);
    // Starts a replay: no member is scheduled in it yet.
    void beginReplay();
    // What member d's telling does in the replay of future k for member m:
    // m's changes go to `ordered`, each consumer scheduled afresh to push(member, depth).
    template <class Push>
    void tellReplayed(int d, int m, long k, Push& push);
    // Calls notify(member, input position, depth) for each registration
    // with member d as future k holds it, in the order it tells them: those
    // remade in the run first, then those its list holds and future k keeps.
    template <class Notify>
    void notifyHeard(int d, long k, Notify notify);
    // Lists in `linkedTells` the registrations with member d, some of which
    // move with the futures, as future k of a switched replay tells them; returns how many.
    int tellsFollowingLinks(int d, long k);
    // Takes the lists of the members whose registrations move from `heard`
    // where they may have changed since the switched replays last read them.
    void hearLinkedTellers();
    // What the pop of member c does in that replay: where it moved, its
    // telling; for a member with result leaves, the tellings of its leaves
    // and its own in the order they came in future k.
    template <class Push>
    void tellPopped(int c, int m, long k, Push& push);
    // Notes, for each ranked member (MovingLinks::ranked) whose last join in
    // the run so far shares its future with another's, its place among the
    // pops of that future's replay, once it may be its last: a join in a
    // block before the run's last is placed once the next block has not
    // joined it again, from that block's states, which this block
    // `width` wide then holds (see HeldBlock); the last block's at once.
    void rankJoins(long width, bool runEnds);
    // Places the joins of `joinedLast` (future of the block, member), sorted, as rankJoins says.
    void placeJoins();
    // Places the last joins of the block held whose members have not
    // joined since (in the `width` futures of this block, 0 for none), from its states.
    void placeHeldJoins(long width);
    // Member m is popped in future k of a switched replay: where it is
    // ranked and joined a list in that future, its place among the pops
    // there is noted, as rankJoins would note it.
    void placePop(int m, long k);
    // Replays the propagation of future k of the block down to `depth`,
    // noting each member's place among the pops in MovingLinks::popPlace.
    void replayPops(long k, int depth);
    // Replays future k for member m by the steps `run` holds instead of a
    // heap, checking that each push is the one they hold; false (with
    // `ordered` as it was) at the first that is not.
    bool followKeptRun(int m, long k, const KeptReplays::Run& run);
    // Takes `heard` from the members' lists of consumers as they stand.
    void listHeard();
    // Takes member m's part of `heard` afresh from its list; false when it outgrew its room.
    bool relistHeard(int m);
    // Adds `consumer` as a member evaluated beside the others; false when it lies outside the layer.
    bool enlist(Env& e, Composite* consumer);
    // Marks the members evaluated in the replayed propagations: the
    // conditions, and where a condition is the members that may read the
    // order of changes from inputs of one depth, then every member above
    // one of them.
    void markSwitched();
    // True when two inputs that composite member m hears are other members
    // of one depth: the order in which they are popped is the heap's.
    bool inputsTie(int m);
    // Notes the inputs of switched members, and lists in `tells` the
    // consumers of every member whose list keeps its order: those of a
    // member that no switch registers or frees, or that one switched
    // registration at most joins, the newest whenever made; those of a
    // member with moving registrations are told as each future holds them.
    // False where switches make and free registrations with such a member.
    bool planTells();
    // Evaluates the switched members over futures first.. of the block, in
    // each future's propagation replayed on the environment's heap or the block's own.
    void evaluateSwitched(Env& e, int first, long width);
    // Lists what the data's tellings do in a future in which every datum moved (see dataNotes).
    void planDataTelling();
    // Finds the members whose pops a replay may fold: those that tell no
    // member evaluated in the replays, or only members that update from the
    // columns and read no more changes once quiet (see quietNow).
    void planFolds();
    // Marks the stretches that fold in the run replayHeap kept that the
    // run which ended last took, from that run's pushes and the moves of
    // future k, which it replayed.
    void markFolds(long k);
    // True when member c, told in a replay, reads nothing more there: it is
    // not evaluated there, or it updates from the columns, is queued and
    // will recompute in full.
    bool quietNow(int c) const;
    // True when member c (`consumer`), updating from the columns, reads no
    // more changes before its evaluation in the future replayed: past a
    // third of its inputs, or switched into a full recomputation there.
    bool quiet(int c, const Composite& consumer) const {
        return quietIn[static_cast<std::size_t>(c)] == replayedFutures || consumer.manyChanged();
    }
    // Where the replay of a kept run stands at a pop that folds with those
    // after it: takes them at once and returns true.
    bool foldPops(long k);
    // Makes and frees the registrations held as the switches of the block left them.
    void settleHeldLinks();
    // Plans in `rowSwitches` what the rows of the switched members switch.
    void planRowSwitches();
    // Switches the inputs of the rows list[0 ..] of `table` that follow
    // with the member of the first, at most `count`, on or off with the
    // values the replayed future holds; returns how many.
    int switchFromColumns(const RowSwitches::Table& table, const int* list, int count, bool on);
    // Switches every row of `table` on or off at once, where its dependent
    // takes them so (see switchWordsWith); false, with nothing switched, where not.
    bool switchWholeTable(const RowSwitches::Table& table, bool on);
    // After rows of member m, `dependent`, switched: marks it quiet where it
    // now recomputes in full, and queues it where an input switched (`told`).
    void endRowSwitches(DynamicCompositeTerm& dependent, int m, bool told);
    // The state of a held registration that a switch made (`on`) or freed.
    static unsigned char heldStateAfter(bool on) {
        return static_cast<unsigned char>(on ? heldMadeBit | heldSwitchedBit : heldSwitchedBit);
    }
    // What switching input `position` of member m does; `at` takes the input's source.
    RowSwitches::Row rowSwitch(int m, int position, const DataStructures::Value*& at) const;
    // Evaluates `composite` in a replayed propagation by its own evaluation.
    void evaluateOwn(Env& e, Composite& composite);
    // Notes the move of input `input` of switched member c (`consumer`), evaluated in a replayed propagation.
    void noteChange(Composite& consumer, int c, int input);
    // Tells member c (`consumer`, of depth `depth`) in a replayed
    // propagation of a move of its input `input` (-1: none, a switch): a
    // switched one notes it, and it waits for its evaluation.
    void tell(Env& e, Composite* consumer, int c, int input, int depth, bool switched);
    // Evaluates switched member m from the columns in future k of a replayed
    // propagation, and tells its consumers where it moved.
    void evaluateFromColumns(Env& e, int m, long k);
    // Evaluates switched member m by its own evaluation in future k of a
    // replayed propagation, the rows it switches as the plan listed them.
    void evaluateOwnAt(Env& e, int m, long k);
    // Delivers the layer's messages of the future replayed: where the
    // replays run alone, each dependent waits on replayHeap, in their order.
    void deliverMessages(Env& e);
    // Where the replays run alone: the consumers that member m's own
    // evaluation scheduled on the environment's heap wait on replayHeap
    // instead, in the order of its list, as they waited there.
    void queueTold(Env& e, int m);
    // Finds whether the switched members may be evaluated without replaying
    // the heap's order (orderFree): the replays run alone, no pop is ranked,
    // no switched member reads the order of its changes, and every input a
    // condition switches lies deeper than the condition, with no other
    // registration that switches make and free, and one row switching it.
    void planOrderFree();
    // Evaluates the switched members in future k of the block in depth
    // order, each where an input moved or a switch reached it (orderFree).
    void evaluateOrderFree(Env& e, long k);
    // Notes the changes of switched member m in future k from its inputs
    // that moved there and that it is registered with; false for none.
    bool takeChanges(int m, long k);
    // In future k of a replayed propagation, tells the consumers of member m,
    // which moved there: a switched one is told, the others are scheduled.
    void tellFromColumn(Env& e, int m);
    // The same for a member whose consumers switches reorder: from its list of them.
    void tellFromList(Env& e, int m);
    // tellFromColumn for each datum that moved in future k, in order, run by
    // run (see DataRun): the made tellings of data outside the runs are
    // gathered without a branch on their moves or registrations, then told.
    void tellMovedData(Env& e, long k);
    // The same for the data first..end-1, outside the runs.
    void tellData(Env& e, long k, int first, int end);
    // The same for the data of `run`, which tell its member alone: they stop
    // once it is queued and reads no more changes.
    void tellDataRun(Env& e, const DataRun& run, long k);
    // Lists the runs of the data in `dataRuns`.
    void planDataRuns();
    // Sets member m's state bits from its column (or loads its column with
    // `loaded`, defined doubles, and sets them from those); marks the futures
    // in which it is off the pattern. Returns the futures in which it moved,
    // which a datum keeps in `dataMoves` too.
    std::uint32_t noteMoves(int m, long width, bool evaluatedAlways, const double* loaded = nullptr);
    // Leaves the registrations of the members with moving links as the last
    // future of the run, which ends with a block `width` wide, left them,
    // those made afresh the newest in their lists, in the order the futures made them.
    void settleLinks(long width);
    // Records the stores' values of the block (those written ahead by
    // counting them, settled where streamed); once the run ends, sets every
    // member's current and previous as the last future left them.
    void commit(Env& e, int first, long width, bool runEnds, bool streamed);
    // Writes the values of the block of member m, which writes ahead, to
    // the store it feeds while its column lies in the caches: beyond the store's values until
    // the commit counts them, so that a block that stops part way leaves
    // the stores as they were. Where they cannot be so written, the commit
    // appends them. Streamed, past the caches (StoreValues::writeAhead).
    void writeAhead(Env& e, int m, long width, bool streamed);
    // True when the layer's stores take, over `futures` futures, more than
    // the caches hold: the layer above reads them long after, from memory
    // either way, so the blocks write them past the caches, fetching no line
    // only to write over it.
    bool streamsStores(int futures) const;
    // Fetches, to be written, where the store of feed f grows by a block of `width` values.
    void fetchStoreEnd(const Env& e, std::size_t f, long width) const;
    // Sets the current and previous of every member evaluated in the run so
    // far as the last future of a block `width` wide left them.
    void settleTerms(long width);
    // The block of evaluateBlock, by the columns.
    long runBlock(Env& e, int first, int end);
    // The futures of the block from position `first` on (up to `end`): at
    // most blockWidth, ending on a cache line of the stores unless the run ends.
    long widthFrom(int first, int end) const;
    // Loads the random data's columns of the block of `width` futures from position `first` from their stores.
    void loadData(const Env& e, int first, long width);
#ifdef ZENTRIVOX_CHECK_FAST_PATHS
    // Runs the block of evaluateBlock both ways from where it starts: the
    // futures one at a time from the heap in a copy of the process, and the
    // block itself here; stops the process where the block differs from the
    // heap (the changes given, the values, what each term tells, the values
    // recorded, the terms and registrations left); returns how many futures.
    long checkedBlock(Env& e, int first, int end);
    // The changes the block gives each member, future by future, while a checked block runs.
    struct GivenChanges {
        std::vector<int> at;       // by member and future: its changes in `lists` from here, or -1: not given
        std::vector<int> counts;   // by member and future: how many
        std::vector<int> lists;    // the changes, in the order given; -1 where the block gave the count alone
    };
    GivenChanges* givenChanges = nullptr;
    long blocksInRun = 0;   // the blocks of the run so far
    long checkedInRun = 0;  // the block of the run to check
    long runsSeen = 0;      // the runs of blocks so far
    // Notes `changes` as given to member m in futures 0..width-1 of a checked block.
    void noteGiven(int m, long width);
#endif

    // Makes this object's next plan afresh, with a pattern of its own.
    void forgetOwnPlan() {
        keptPlan.forget();
        patternHeld = false;
    }

    std::vector<std::unique_ptr<FutureColumns>> upperLayers;  // the blocks of layers 1.. (see ofLayer)
    FutureColumns* counting = this;              // the object whose `blocks` count this one's, and whose runs pick the blocks checked
    Env* env = nullptr;
    int layer = 0;
    KeptPlan keptPlan;                           // the last plan, while it may serve again (see plan)
    bool patternHeld = false;                    // the members hold a pattern that served under this plan
    long blockWidth = widest;                    // futures per block, as many as the column bytes allow
    long carried = 0;                            // width of the block before in this run, 0 before the first
    std::vector<Member> members;                 // random data first, then composites
    int dataCount = 0;                           // the random data among them
    std::vector<int> feedingData;                // the random data that feed a switched member's own evaluation
    std::vector<Member> sortedMembers;           // scratch of plan: the members in their order
    std::vector<std::pair<int, int>> byId;       // scratch of plan: (composite id, member) of the composites
    // The composite members in evaluation order; ~m: member m's registrations followed.
    std::vector<int> order;
    std::vector<std::pair<int, int>> byDepth;    // (depth, member) of the composite members, as plan sorts them
    std::vector<int> switchedOrder;              // the switched members in depth order
    std::vector<int> senders;                    // the members that only send messages, in depth order
    std::vector<const Composite*> receiverTerms; // scratch of plan: the terms the layer's messages reach
    std::vector<ColumnChanges> senderChanges;    // scratch of evaluateSenders: by sender and future, its changes
    std::vector<int> senderInputs;               // their lists
    std::vector<unsigned char> switchedById;     // by composite id: 1 for a switched member
    std::vector<Tell> tells;                     // the consumers of members whose registrations keep their order, member by member
    std::vector<Tell> linkedTells;               // scratch of tellsFollowingLinks
    std::vector<const Tell*> dataTold;           // scratch of tellData, room for every entry of `tells`
    std::vector<DataRun> dataRuns;               // the data in order, stretch by stretch (see DataRun)
    std::vector<int> runInputs;                  // the inputs the data of the runs tell, run after run
    // By datum: the futures of the block in which it moved, as bits (future k: bit k), as its loading noted them.
    std::vector<std::uint32_t> dataMoves;
    static_assert(widest <= 32, "a block's futures are bits of a word");
    bool linkedTellersHeard = false;             // `heard` holds the lists of the members with moving registrations
    // (member, (dependent member, input position)): the registrations with members that switches make and free.
    std::vector<std::pair<int, std::pair<int, int>>> switchedLinks;
    std::vector<HeldLink> heldLinks;             // the registrations the block holds
    std::vector<int> heldLinkAt;                 // by source (a member's input): its entry in `heldLinks`, or -1
    std::vector<unsigned char> heldStates;       // by entry of `heldLinks`: heldMadeBit, heldSwitchedBit
    std::vector<std::pair<int, int>> depthsOfInputs;  // scratch of inputsTie: (depth, member) of each input
    std::vector<int> memberOfComposite;          // by composite id: the member, or -1
    std::vector<std::pair<const Term*, int>> memberOfData;  // the loaded data terms, sorted: member, or -1 when steady
    std::vector<Term*> steadyData;               // data terms loaded with one value for every future
    std::vector<ColumnSource> sources;           // inputs of the composite members, by input position
    std::vector<const DataStructures::Value*> sourceColumns;  // by entry of `sources`: its column, or null for a value kept
    std::vector<int> sourceMembers;              // the member each source is, or -1
    std::vector<int> sourceTellers;              // the same where the member tells its consumer, else -1
    std::vector<const Term*> outsideInputs;      // inputs outside the members that a fold reads
    std::vector<double> outsideReals;            // their values as doubles
    std::vector<ColumnForms> outsideForms;       // their forms, every bit alike
    std::vector<int> changed;                    // the pattern's changed inputs, member after member
    std::vector<Term*> leaves;                   // scratch of enlist: a composite's result leaves
    std::vector<int> resultList;                 // the result leaves' members, their member's after each other
    // By member with result leaves (from its toldAt) and future of the
    // block: which of its leaves (or the member itself) told there, in
    // order, in `toldResults`.
    std::vector<std::pair<int, int>> toldRanges;
    std::vector<int> toldResults;
    int tellingMember = -1;                      // the member evaluated alone whose leaves' tellings are noted, or -1
    MovingLinks links;                           // the members' moving registrations
    // The states of a block before the run's last, held through the next
    // block: the ranked members' last joins in it are placed from them
    // where that block did not join them again (see rankJoins).
    struct HeldBlock {
        bool held = false;                // a block is held
        long first = 0;                   // its first future's position
        std::vector<unsigned char> states;  // its members' state bits (`states`)
        std::vector<LinkState> linkStates;  // its registrations (MovingLinks::states)
        std::vector<long> lastJoins;        // the joins before it (MovingLinks::lastJoins)
    } heldBlock;
    // Exchanges the block held and the current one's states and position.
    void swapHeldBlock();
    long blockFirst = 0;                         // the position of the block's first future
    std::vector<int> levels;                     // by member: its place in `order` (see orderMembers)
    std::vector<int> linkLevels;                 // by member: the place of its registrations' follow in `order`
    std::vector<ColumnSource> held;              // scratch: a composite's inputs as its terms hold them
    std::vector<DataStructures::Value> values;   // the columns, blockWidth + 1 values per member
    std::vector<int> realsAt;                    // by member: its place in `reals`, or -1 where no member folds it
    std::vector<double> reals;                   // the columns as doubles, blockWidth per member giving them
    std::vector<ColumnForms> forms;              // the forms of each column's values, by member giving them
    std::vector<unsigned char> states;           // state bits, blockWidth per member
    std::vector<std::pair<int, int>> feeds;      // (store, member or -1 for the term's one value) per store feed
    std::vector<const Term*> feedTerms;          // the fed term per feed
    std::vector<int> feedOf;                     // by member: the first feed of its term, or -1
    std::vector<unsigned char> writtenAhead;     // by feed: its values of the block written as its member was evaluated
    // Scratch of one block, by future.
    std::vector<ColumnChanges> changes;          // a composite's changed inputs
    std::vector<int> counts;                     // how many of its inputs moved
    std::vector<int> inputsOffPattern;           // how many of them moved otherwise than in the pattern
    std::vector<int> lastMoved;                  // the last of them that moved
    std::vector<int> blockFutures;               // the future each position of the block stands for
    std::vector<unsigned char> everyDatumMoved;  // by future of the block: 1 where every random datum moved
    std::vector<unsigned char> futureOffPattern; // some member so far is off the pattern
    long offPatternMembers = 0;                  // the members off the pattern in the block so far
    std::vector<long> replayedAt;                // where a replayed list starts in `ordered`, or -1
    std::vector<int> ordered;                    // changed inputs in order of report, as replayed
    DirtyHeap replayHeap{16};                    // the heap of a replayed propagation, holding members
    std::vector<KeptReplays::Step> runSteps;     // the steps of the replay of one future as the heap took them
    KeptReplays kept;                            // the replays kept for the next evaluation, by layer
    ReplayedMoves replayedMoves;                 // what the replays of the blocks read, as the last evaluation read it
    std::vector<Heard> heard;                    // the members' registrations, newest first, member after member
    std::vector<int> heardAt;                    // by member: its registrations in `heard` from here; then the end
    std::vector<int> heardCount;                 // by member: how many (the room to the next may hold more)
    std::vector<int> memberDepths;               // by member: its depth (random data: -1)
    bool heardStale = true;                      // the lists of consumers may differ from `heard`
    std::vector<unsigned> scheduledIn;           // by member: the replay that scheduled it last
    unsigned replays = 0;                        // replays so far
    std::vector<unsigned> poppedIn;              // by member past the data: the replayed future that popped it last
    std::vector<unsigned> queuedIn;              // by member: the replayed future that queued it last on replayHeap
    std::vector<unsigned> quietIn;               // by member: the replayed future in which it was made to recompute in full
    std::vector<Replayed> replayed;              // by member: what a replay reads of it
    RowSwitches rowSwitches;                     // what the rows of the switched members switch
    std::vector<InputSwitch> inputSwitches;      // scratch of switchFromColumns: one dependent's switches, in order
    std::vector<int> switchedHeld;               // scratch of switchFromColumns: their registrations held, or -1
    std::vector<std::uint64_t> switchedWords;    // scratch of switchWholeTable: by word of its inputs, those switched
    std::vector<const DataStructures::Value*> switchedSeen;  // scratch of switchWholeTable: its inputs' values by position
    // The rows of the member whose own evaluation runs in a replay, and their table as the plan listed them.
    const ConditionRows* switchingRows = nullptr;
    RowSwitches::Table switchingTable;
    // The replays run on replayHeap, by member: every dependent a condition
    // of the layer switches updates from the columns, and what messages and
    // own evaluations schedule on the environment's heap moves to it.
    bool replayAlone = false;
    // No replay is needed: each future evaluates the switched members by
    // depth from the moves of their inputs (see planOrderFree).
    bool orderFree = false;
    std::vector<int> feedingComposites;          // the composite members that feed an own evaluation
    // Where the replays run alone and the data tell from lists without held
    // registrations: what the data's tellings do in a future in which every
    // datum moved, each consumer's notes in order and the members queued in
    // the order of their first telling (member, depth).
    std::vector<Tell> dataNotes;
    std::vector<std::pair<int, int>> dataQueued;
    std::vector<int> dataHeard;                  // those of dataQueued whose queuing a replay asks after
    bool dataTellingKnown = false;
    std::vector<unsigned char> tellMarks;        // scratch of planDataTelling: by entry of `tells`, held
    std::vector<unsigned char> memberMarks;      // scratch of planDataTelling: by member, queued
    // What a pop of member m (or -1) notes where it moved (see FoldStep::note).
    std::pair<int, int> notesOf(int m) const;
    // Makes the notes of the pops of steps first..end of `table` in future
    // k, whose members tell nothing but notes and queue places, up to the
    // first pop that would queue the member it notes; returns that step or end.
    int noteStretch(const FoldTable& table, int first, int end, long k);
    // Makes the notes of the pops from step `first` of `table` on in future
    // k that note the same member, queued already and evaluated there (and
    // besides it at most the same one member only popped there); returns
    // the step after them, `first` where the first pop's notes do not fit.
    int noteRun(const FoldTable& table, int first, int end, long k);
    std::vector<int> runNotes;                   // scratch of noteRun and tellDataRun: the inputs noted, room for a run's steps
    std::vector<std::uint64_t> runBits;          // scratch of tellDataRun: by datum of a run, as bits, whether it notes
    FoldTables folds;                            // the stretches of the heap's runs that fold (see foldPops)
    std::vector<unsigned> foldMarks;             // scratch of markFolds: by member, the region that listed it
    // Scratch of planFolds, its room kept from one plan to the next.
    struct FoldScratch {
        std::vector<std::pair<int, int>> needs;  // (member, a member whose quiet its pops need)
        std::vector<unsigned char> never;        // by member: 1 where its pops never fold
        std::vector<const Term*> terms;          // the members' terms
        std::vector<int> told;                   // where each member's consumers lie, and who they are
    } foldScratch;
    int loud = -1;                               // a member found not quiet in the future replayed, or -1
    // The step of its run from whose pop on a replay asks foldPops next: a step, or one of these.
    static constexpr long long foldAtNextPop = -2;
    static constexpr long long foldNever = LLONG_MAX;
    long long foldCheckAt = foldAtNextPop;
    bool folding = false;                        // the future replayed may still fold
    bool dataPushedAsListed = false;             // its data pushed `dataQueued`
    const FoldTable* foldTable = nullptr;        // the table its pushes were checked against
    std::size_t pushesChecked = 0;               // its pushes found as that table has them
    unsigned replayedFutures = 0;                // futures replayed on the environment's heap so far
    long replayedFuture = 0;                     // the future of the block being replayed
    bool patternFit = false;                     // the recorded future evaluated members only
};

}  // namespace Vekton_Impl
