#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ZORBELIB/eval.h"
#include "core/composite.h"
#include "core/object_arena.h"
#include "core/transductor.h"
#include "core/value.h"
#include "engine/build_journal.h"
#include "engine/evaluation_layers.h"
#include "engine/futures.h"
#include "engine/parameter_table.h"
#include "engine/pending_recomputation.h"
#include "engine/penalty_weights.h"
#include "engine/permutation_moves.h"
#include "engine/propagation_state.h"
#include "engine/search_settings.h"
#include "engine/solve_targets.h"
#include "engine/term_registries.h"
#include "engine/undo_action.h"
#include "engine/variable_selection.h"

namespace Vekton {
class UserEvalTerm;
class UserEvalVector;
class UserStochTerm;
class UserStochVector;
class UserTermFactory;
class UserVectorDistribution;
class UserVectorFactory;
}

namespace Corrobane {
class LocalSearch;
}

namespace Vekton_Impl {

class CanvasWrapper;
class Composite;
class DynamicCompositeTerm;
class EfficientPermutationWrapper;
class EnvObject;
class FutureColumns;
class InputConditions;
class IntervalConditionWrapper;
class LPWrapper;
class LUFactWrapper;
class MutableData;
class PartitionWrapper;
class PropagationTraces;
class ReferenceTerm;
class SolveClock;
class SortingWrapper;
class SwitchConditionWrapper;
struct TellWatch;
class TensorWrapper;
class Term;
class TermWrapper;
class VariableTerm;
class ZorbeVariable;
template <class T>
class NdArray;

// The implementation environment: owns every term, handle, structure wrapper
// and variable record made through it (and, when stochastic, its scenario
// environment), keeps the evaluation state of the term graph, the search
// settings, the parameter table and the result status. Its state is grouped
// by concern in the structs it derives from:
//   TermRegistries     the lists through which it owns the model's objects
//   PropagationState   the dirty heap and the fast paths of propagation
//   Futures            the futures, the scenario slots and the stochastic stores
//   EvaluationLayers   the per-layer tables of the layered evaluation
//   PermutationMoves   the permutations and the scratch of a move within one
//   VariableSelection  priorities, blocks and removal rules that steer moves
//   SolveTargets       the constraints, the objective and the driver's terms
//   PenaltyWeights     the weights a constrained search puts on violations
//   SearchSettings     coordination, reports, seed, clean-up and statistics
//   ParameterTable     the search parameter table and a solve's learned models
//   BuildJournal       the journal that makes a model-building call all or nothing
// Member functions are defined by concern over src/engine and src/model.
class Env : public Corrobane::Eval,
            public TermRegistries,
            public PropagationState,
            public Futures,
            public EvaluationLayers,
            public PermutationMoves,
            public VariableSelection,
            public SolveTargets,
            public PenaltyWeights,
            public SearchSettings,
            public ParameterTable,
            public BuildJournal {
public:
    // A new environment; a stochastic one also makes its scenario environment.
    explicit Env(bool stochastic);
    // A coordinated environment with its process and run id.
    Env(int processID, int runID, bool stochastic);
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;
    // Deletes everything the environment owns, its scenario environment last.
    virtual ~Env();

    // --- settings ---
    // Stores value as the seed of this and the scenario environment and
    // reseeds the random engine once for each.
    void seed(int value);

    // --- move-variable selection ---
    // Adds a priority term to a decision variable (higher: picked more often).
    void variablePriority(VariableTerm* variable, TermWrapper* priority);
    // Adds a blocking condition to a decision variable (true: not moved).
    void variableBlock(VariableTerm* variable, TermWrapper* condition);
    // Rebuilds the per-variable priority sums when variables or priorities were added.
    void buildPriorityScores();
    // Rebuilds the per-variable block disjunctions when variables or blocks were added.
    void buildBlockFlags();

    // --- layered evaluation ---
    // Brings the model up to date over the futures; sampled: only the futures of the scenario slots.
    void evaluate(bool sampled);
    // Delivers the messages of one future of the layer being evaluated, loads
    // its data and propagates; position is a future, or a slot on a sampled layer 0.
    void sendLayerMessages(int position);
    // Delivers the messages of one future of the layer being evaluated and loads its data.
    void loadFuture(int position);
    // Runs the futures 0..futures-1 of the layer being evaluated and records
    // the stores it feeds, a block of futures at a time where its terms
    // have a column form (FutureColumns), else one future at a time.
    void evaluateLayerFutures(int futures);
    // Runs the future at `position` of the layer being evaluated and records
    // the stores it feeds; with `pattern`, records it as the pattern of the
    // blocks and returns whether it can serve as one.
    bool runFuture(int position, FutureColumns* pattern = nullptr);
    // The future at `position` of the layer being evaluated: a scenario slot's future on a sampled layer 0.
    int futureAt(int position) const {
        return (evaluationLayer == 0 && evaluationSampled) ? sampleIndices[static_cast<std::size_t>(position)] : position;
    }
    // Queues an activation, deactivation or refresh (input < 0) for a dependent on another layer.
    void addLayerMessage(int layer, DynamicCompositeTerm* dependent, int input, bool activate);
    // Delivers the messages queued for `layer` in `future`, in order, and forgets them.
    void deliverLayerMessages(int layer, int future);
    // The messages queued for `layer` in `future`, or null where none was ever queued there.
    std::vector<LayerMessage>* layerMessagesFor(int layer, int future);

    // --- evaluator operations (the search's view of the model; each is
    // documented in Corrobane::Eval) ---
    double unsupportedOp198(int variable, double value) override;
    double evaluateMove(int variable, double value, int variable2, double value2, bool sampled,
                        bool checkUndefined) override;
    double evaluateSolution(const double values[], bool sampled, bool checkUndefined) override;
    void setVariable(int variable, double value) override;
    void resampleFutures() override;
    double unsupportedOp105(const double values[]) override;
    bool safeEvalcheck() override;
    void unsupportedOp101() override;
    std::int64_t numberOfConstraints() override;
    std::vector<int> permutationSizes() override;
    void readPermutations(int* positions[], int* elements[]) override;
    int setPermutationPair(double first[], double second[], int index, double value) override;
    int setValueAt(double values[], int index, double value) override;
    void unsupportedOp141() override;
    bool permutationsValid(const double values[]) override;
    void printReport(std::vector<double> values) override;
    void reportValues(bool sampled, std::vector<double>& values) override;
    using Corrobane::Eval::reportValues;
    double objectiveValue(bool sampled) override;
    double variableValue(int variable) override;
    bool isMaximizing() override;
    bool inFeasibilityPhase() override;
    double infeasibilityValue(bool sampled) override;
    void applyCategoricalRemovals() override;
    void unsupportedOp197() override;
    double evaluateAssignment(const double values[], bool checkUndefined) override;
    void updatePenaltyWeights() override;
    void applyPenaltyWeights() override;
    void addBoundPenalty() override;
    bool rebuildPenaltyTerms() override;
    void halvePenaltyWeights() override;
    bool hasBoundPenalty() override;
    void resetPenaltyWeights() override;
    bool isStochastic() override;
    const std::vector<int>& selectMoveVariables(int nGuided, int nRandom, bool fromMain) override;

    // Counts and evaluates the search target; sampled reads the first scenario copy.
    double evaluateTarget(bool sampled, bool checkUndefined);
    // Copies every variable's and element's first scenario copy onto its main term.
    void syncScenarioVariables();
    // Propagates the side whose variables were set and reads the penalised objective there.
    double evaluatePenalised(bool checkUndefined);

    // --- registries and the build journal: called as objects are made,
    // registered and deleted ---
    // Enters a composite in composites/compositeDepths/compositeLayers; returns its id.
    int addComposite(Composite* c);
    // Appends a constant, mutable datum or reference to dataTerms.
    void addDataTerm(Term* t);
    // Appends a decision variable and invalidates the per-variable tables.
    void addVariableTerm(VariableTerm* v);
    // Appends a handle or structure wrapper to wrappers.
    void addWrapper(EnvObject* w);
    // True when a handle or canvas holds a value per scenario slot (a column of slots or a copy per slot).
    bool holdsSlotCopies() const;
    // Makes the handle's column of scenario slots over the inputs' columns,
    // shared copies and copies per slot, when its main term's kind has a
    // slot form; true when made. A kind whose inputs switch has one only
    // with `conditionsOf`, which gives the conditions of slot j's inputs.
    bool makeSlotColumn(TermWrapper* handle, const std::vector<TermWrapper*>& inputs,
                        const std::function<std::unique_ptr<InputConditions>(int)>& conditionsOf = {});
    // Takes ownership of the search record of the variable whose main term is
    // `term`: appends it to searchVariables (deleting it if that fails) and
    // makes it term's record.
    void addSearchVariable(ZorbeVariable* record, VariableTerm* term);
    // Notes that composite c registered with its inputs as it was made, so
    // that a failed build frees every slot c then holds: one note for all.
    void recordRegistrations(Composite* c);
    // Notes that composite c registered with its input `position` after it
    // was made, so that a failed build frees that slot again.
    void recordRegistration(Composite* c, int position);
    // Notes an undo action for a change a failed build must revert; call it
    // right after the change (the note is in before anything can fail).
    void recordUndo(UndoAction undo) { journal(nullptr, undo); }
    // Tells an open build scope that an object it saw registered is gone.
    void forgetBuilt(EnvObject* object);
    // Called by every composite as it is deleted: one deleted while the
    // environment lives and no build scope replays its journal can only be
    // one whose construction threw, so its registrations are withdrawn
    // (outside a scope it also leaves the composite tables).
    void dropFailedComposite(Composite* c);

    // --- layers ---
    // Replaces every one of terms[0..count) lying on another layer than
    // `layer` by its copy on that layer, making the copy when missing.
    void transduceInputs(Term** terms, std::size_t count, int layer);
    // The same for every term of a list (a vector, a composite's inputs).
    template <class List>
    void transduceInputs(List& terms, int layer) {
        transduceInputs(terms.data(), terms.size(), layer);
    }
    // The same for references: each is replaced by a reference on `layer`
    // to the copy of its target there; refuses a stochastic target.
    void transduceReferences(std::vector<ReferenceTerm*>& references, int layer);
    // A new value copy of a deterministic term on `layer`, listed in
    // layerCopies and in the layer's copy transductors.
    MutableData* valueCopy(Term* term, int layer);
    // Raises layerCount to `count` when it is lower, growing the per-layer tables.
    void raiseLayerCount(int count);

    // --- stochastic stores ---
    // The store recording term's per-future values (made with its store feed
    // on first request); refuses a deterministic term.
    int stochasticStoreIndex(Term* term);
    // The data term that replays a stochastic term's store on `layer`.
    MutableData* stochasticStoreTerm(Term* term, int layer);
    // The term's values over the futures (NaN where undefined), evaluating
    // them first when needed; refuses a deterministic term.
    std::vector<double> getValues(Term* term);
    // The frame of every reduction over the futures: makes make(store of
    // term), a reduction whose output lies on `layer` above the term's, on a
    // layer raised into existence first; the environment takes it and applies
    // it in each layered evaluation. Returns a new handle over its output
    // whose only scenario term is scenarioTerm (none when null). Refuses a
    // deterministic term; a refused call changes nothing.
    TermWrapper* reduceOverFutures(Term* term, int layer, const std::function<ScenarioTransductor*(int)>& make,
                                   Term* scenarioTerm);

    // --- scenario aggregators: a deterministic handle over a statistic of a
    // stochastic term over the futures (and over its scenario slots) ---
    // The statistic of an AggregatorType code that has a reducer.
    TermWrapper* aggregateScenarios(TermWrapper* handle, int code);
    // The share of futures whose value meets the deterministic threshold:
    // direction 1 >=, -1 <=, 0 equal.
    TermWrapper* aggregateRelativeFrequency(TermWrapper* threshold, TermWrapper* handle, int direction);
    // The same against a constant threshold.
    TermWrapper* aggregateRelativeFrequency(const DataStructures::Value& threshold, TermWrapper* handle,
                                            int direction);
    // The conditional value at risk at ratio (in [0, 1]), from the largest values when largest.
    TermWrapper* aggregateCvar(TermWrapper* handle, double ratio, bool largest);
    // The quantile at ratio (in [0, 1]), from the largest values when largest.
    TermWrapper* aggregateQuantile(TermWrapper* handle, double ratio, bool largest);
    // The order-statistic list [value, position] of the place `index` among
    // the handles' values (from the largest when largest); refuses no handles.
    std::vector<TermWrapper*> ithValue(TermWrapper* index, const std::vector<TermWrapper*>& handles, bool largest);
    // The same with a constant index.
    std::vector<TermWrapper*> ithValue(long long index, const std::vector<TermWrapper*>& handles, bool largest);

    // --- scheduling and propagation ---
    // Schedules composite id for the next propagation (at most once).
    void scheduleTerm(int id) { scheduleTerm(id, compositeDepths[id]); }
    // The same for a composite whose depth the caller holds (its own); inline, as every notification calls it.
    void scheduleTerm(int id, int depth);
    // Evaluates every scheduled composite once, in increasing depth.
    void propagate();
    // propagate, telling `pattern` of each composite before its evaluation.
    void propagateRecording(FutureColumns& pattern);
    // propagate, telling `traces` of each composite around its evaluation.
    void propagateTracing(PropagationTraces& traces);
    // Evaluates what waits, as propagate does, within a propagation already counted.
    void drainScheduled();
    // propagate, calling before(composite) and after(composite) around each evaluation.
    template <class BeforeEvaluation, class AfterEvaluation>
    void propagateWith(const BeforeEvaluation& before, const AfterEvaluation& after);
    // drainScheduled with the calls of propagateWith.
    template <class BeforeEvaluation, class AfterEvaluation>
    void drainWith(const BeforeEvaluation& before, const AfterEvaluation& after);
    // Tells v's consumers of its move (see Term::notifyDependents); where
    // this environment keeps propagation traces and nothing waits, holds the
    // telling back for the next propagation, which then starts from v alone.
    // True when the consumers are told or will be.
    bool tellOrHold(VariableTerm& v);
    // Tells the held variable's consumers now, ahead of anything else told or scheduled.
    void releaseHeldRoot();
    // heldRoot := v, with the telling hook that goes with it.
    void setHeldRoot(VariableTerm* v);
    // tellWatch := watch, with the telling hook that goes with it.
    void setTellWatch(TellWatch* watch);
    // Propagates, then recomputes every composite of the top layer from
    // scratch in depth order (a sub-solver keeps its last solution), so every
    // kept value equals a fresh evaluation at the present assignment;
    // held-back moves are forgotten.
    void refreshValues();
    // The objective after refreshValues: what the verdicts of a solve read.
    double freshObjective();
    // Resizes the scheduled set and the move change sets of this and the
    // scenario environment to the model as it is now, and trims their
    // registries to it.
    void allocateChangeStacks();
    // The composite ids ordered by depth, in increasing id within a depth.
    std::vector<int> depthOrder() const;
    // Takes out every composite waiting: nothing waits.
    void dropScheduled();
    // Recomputes every composite that is not retired from scratch, layer
    // after layer (each in depth order, the copies and reductions of lower
    // terms it reads brought up to date first), dropping the changes and layer messages that
    // waited, and forgets held-back moves; tells nobody. A composite whose
    // recomputation fails is listed in unrecomputed; the others are
    // recomputed all the same, and then everything that has no value at the
    // assignment for the failures, or that reads a store a layer below the
    // top fills, reads undefined (loseFailedValues). Returns the first
    // failure, null when there was none.
    std::exception_ptr recomputeValues();
    // The composites that are not retired, by layer, each layer in depth order.
    std::vector<std::vector<int>> layeredOrder() const;
    // Marks undefined what the composites in unrecomputed give and every
    // term that reads one of them, through inputs, condition rows, function
    // results, value copies and stores, layer after layer; `everyFedStore`:
    // the stores filled from terms (not random data's own) hold no values of
    // the assignment either. Tells nobody.
    void loseFailedValues(bool everyFedStore);
    // True when a linear program of this environment has no solution now or
    // had none in a future of the last layered evaluation.
    bool programUnsolved() const { return unsolvedPrograms > 0 || unsolvedInFutures; }

    // --- the assignment a failed solve leaves ---
    // Undoes a failed step: the variables of this and the scenario
    // environment take `values` (one per decision variable) and every term
    // is recomputed at them, so the values agree with a fresh evaluation.
    // A recomputation that fails again does not stop the others; the terms
    // it left are recomputed by the next evaluation or solve, and its text
    // goes to failureNotes. Never throws.
    void restoreAssignment(const std::vector<double>& values) noexcept;
    // True when a term of this or the scenario environment waits for the
    // recomputation a failed restore left to do.
    bool recomputePending() const;
    // The value of every decision variable, in the order of variableTerms.
    std::vector<double> assignment() const;
    // When a recomputation waits, recomputes every term of this and the
    // scenario environment; rethrows the first failure after all were tried.
    void recomputeWhereFailed();
    // Recomputes every term of this and the scenario environment (the
    // futures of lower layers included), each failure marked and the first
    // one returned.
    std::exception_ptr recomputeEverywhere();

    // Detaches the handle's composite terms (main term and scenario column or copies)
    // from their inputs and leaves them out of later refreshes: changes no
    // longer reach them, and their values stay as last computed. Retiring a
    // term again does nothing.
    void retire(TermWrapper* handle);

    // --- model building: handles, constants, decision variables, relations,
    // aggregations. Each returns a new handle owned by the environment (its
    // copies live in the scenario environment); a refused call changes nothing.
    // A constant handle holding value (one shared copy).
    TermWrapper* makeConstant(const DataStructures::Value& value);
    // A decision variable of kind 0, 1 or 2 on [low, high], starting at low or at initialValue.
    TermWrapper* makeVariable(int kind, double low, double high, bool hasInitialValue, double initialValue);
    // A categorical variable over the allowed values, starting at initialValue rounded.
    TermWrapper* categorical(double low, double high, const std::vector<std::int64_t>& allowed, double initialValue);
    // A categorical variable over the allowed values, starting at the whole initialValue.
    TermWrapper* makeCategoricalVariable(double low, double high, const std::vector<std::int64_t>& allowed,
                                         double initialValue);
    // Position variable of one element of permutation `permutation` of n elements.
    TermWrapper* makePermutationPosition(int n, int permutation, int position, int initialValue);
    // Weight `member` of a convex combination of `group` weights, on [0, 1].
    TermWrapper* makeConvexWeight(int group, int member, double initialValue);
    // The violation term of left <relation> right (RelationType 0 to 5).
    TermWrapper* makeRelation(int relation, TermWrapper* left, TermWrapper* right);
    // Posts a constraint; an empty name becomes the constraint's position.
    void enforce(TermWrapper* constraint, const std::string& name);
    // Posts left <= right.
    void enforceLeq(TermWrapper* left, TermWrapper* right, const std::string& name);
    // Posts left < right.
    void enforceLt(TermWrapper* left, TermWrapper* right, const std::string& name);
    // Posts left >= right.
    void enforceGeq(TermWrapper* left, TermWrapper* right, const std::string& name);
    // Posts left > right.
    void enforceGt(TermWrapper* left, TermWrapper* right, const std::string& name);
    // Posts left == right.
    void enforceEq(TermWrapper* left, TermWrapper* right, const std::string& name);
    // Posts left != right.
    void enforceNeq(TermWrapper* left, TermWrapper* right, const std::string& name);
    // Conjunction of deterministic constraints: the sum of their violations.
    TermWrapper* and_(const std::vector<TermWrapper*>& constraints);
    // Disjunction of deterministic constraints: the smallest of their violations.
    TermWrapper* or_(const std::vector<TermWrapper*>& constraints);
    // The plain aggregation term of an AggregatorType kind over inputs, made
    // in target; null for a kind without one.
    Term* makeAggregate(int kind, Env* target, const std::vector<Term*>& inputs);
    // The plain aggregation term of a kind over every scenario slot of
    // handle, made in target: over the handle's column directly where it has
    // one and the kind's class reads one, else over the terms standing for
    // its slots; null for a kind without one.
    Term* makeSlotAggregate(int kind, Env* target, const TermWrapper* handle);
    // The conditioned aggregation term of a kind over inputs, input i
    // counting while its condition holds, made in target; null for a code
    // outside the kinds.
    Term* makeAggregateIf(int kind, Env* target, const std::vector<Term*>& inputs,
                          const InputConditions& conditions);
    // The plain aggregation of an AggregatorType kind over the handles (an
    // empty list included).
    TermWrapper* aggregate(int kind, const std::vector<TermWrapper*>& handles);
    // The conditioned aggregation of a kind over the handles, handle k
    // counting while case cases[k] of switch condition k holds.
    TermWrapper* aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                             const std::vector<SwitchConditionWrapper*>& conditions, const std::vector<int>& cases);
    // The same with one case for every handle.
    TermWrapper* aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                             const std::vector<SwitchConditionWrapper*>& conditions, int caseIndex);
    // The conditioned aggregation of a kind over the handles, handle k
    // counting while the term of interval condition k lies in [lows[k], highs[k]].
    TermWrapper* aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                             const std::vector<IntervalConditionWrapper*>& conditions,
                             const std::vector<double>& lows, const std::vector<double>& highs);
    // The same with one interval for every handle.
    TermWrapper* aggregateIf(int kind, const std::vector<TermWrapper*>& handles,
                             const std::vector<IntervalConditionWrapper*>& conditions, double low, double high);
    // The conditioned aggregation of a kind over the handles, handle k
    // counting while item k of the partition lies in set `set`.
    TermWrapper* aggregateIf(int kind, const std::vector<TermWrapper*>& handles, PartitionWrapper* partition, int set);
    // The constant that stands for an aggregation of a kind over no terms.
    TermWrapper* aggregateEmpty(int kind);
    // x1*y1 + ... + xn*yn over the handles [x1..xn, y1..yn] (an even count).
    TermWrapper* scalarProduct(const std::vector<TermWrapper*>& handles);
    // A switch condition over [selector, case terms...], of the cheapest
    // class that the main terms allow.
    SwitchConditionWrapper* switchCondition(const std::vector<TermWrapper*>& handles);
    // A switch condition over [selector, constants 0 .. caseCount-1] (the
    // selector alone when caseCount < 1).
    SwitchConditionWrapper* switchCondition(TermWrapper* selector, int caseCount);
    // An interval condition over the handle's term.
    IntervalConditionWrapper* intervalCondition(TermWrapper* handle);
    // The indicator that a switch condition is in case caseIndex; a case
    // outside the condition's cases is refused.
    TermWrapper* bool_(SwitchConditionWrapper* condition, int caseIndex);
    // The indicator that the term of an interval condition lies in [low, high].
    TermWrapper* bool_(IntervalConditionWrapper* condition, double low, double high);
    // If-then-else over the handles [condition, then, otherwise].
    TermWrapper* if_(const std::vector<TermWrapper*>& handles);
    // A tensor of the handles' terms, laid out as the array of handles.
    TensorWrapper* tensor(const NdArray<TermWrapper*>& handles);
    // A tensor of constants (doubles, 64-bit integers or bools).
    template <class T>
    TensorWrapper* constantTensor(NdArray<T> constants);
    // The element of the tensor selected by one index handle per dimension.
    TermWrapper* index(const std::vector<TermWrapper*>& indices, TensorWrapper* tensor);
    // A canvas of references to the handles, laid out as the array of handles.
    CanvasWrapper* canvas(const NdArray<TermWrapper*>& handles);
    // A canvas of constants (doubles, 64-bit integers or bools).
    template <class T>
    CanvasWrapper* constantCanvas(NdArray<T> constants);
    // Records that `entry` is the version of `key` on `layer` (an earlier record is replaced).
    void registerCanvas(CanvasWrapper* key, int layer, CanvasWrapper* entry);
    // Records a canvas as its own version on its layer.
    void registerCanvas(CanvasWrapper* canvas, int layer) { registerCanvas(canvas, layer, canvas); }
    // The version of the canvas whose references lie on at least `layer`, made once.
    CanvasWrapper* canvasForLayer(CanvasWrapper* canvas, int layer);
    // The element of the canvas selected by one index handle per dimension.
    TermWrapper* index(const std::vector<TermWrapper*>& indices, CanvasWrapper* canvas);
    // A new canvas equal to `canvas` except that the element at each index
    // tuple stands for the value of the same position.
    CanvasWrapper* assignment(CanvasWrapper* canvas, const std::vector<std::vector<TermWrapper*>>& indices,
                              const std::vector<TermWrapper*>& values);
    // A partition of `items` items into `sets` sets, every item in set 0,
    // with one categorical search record per item.
    PartitionWrapper* partition(int sets, int items);
    // The same with item i starting in set initialSets[i].
    PartitionWrapper* partition(int sets, int items, const std::vector<int>& initialSets);
    // The indicator that item `item` of the partition lies in set `set`.
    TermWrapper* bool_(PartitionWrapper* partition, int item, int set);
    // A permutation of n positions starting in `order` (position i holds
    // order[i]; the identity when empty), with one position variable per
    // position and one element datum per element, entered in the permutation
    // registries; n = 1 is the constant 0, n <= 0 is empty.
    EfficientPermutationWrapper* permutation(int n, const std::vector<int>& order);
    // A full sort of the handles by their values rounded to 64-bit integers.
    SortingWrapper* intSorting(const std::vector<TermWrapper*>& handles);
    // A full sort of the handles by their values as doubles.
    SortingWrapper* floatSorting(const std::vector<TermWrapper*>& handles);
    // The k smallest handles (largest when maximize) in order at the front; k below 1 is refused.
    SortingWrapper* partialSorting(const std::vector<TermWrapper*>& handles, int k, bool maximize);

    // --- sub-solvers: shapes are checked before anything is made; a
    // condition (null: none) must hold a Boolean and switches the solver off while false ---
    // The sparse system: nonzeros[k] at (rows[k], columns[k]), n the length of the right-hand sides.
    LUFactWrapper* equationSystem(const std::vector<TermWrapper*>& nonzeros, const std::vector<int>& rows,
                                  const std::vector<int>& columns, const std::vector<std::vector<TermWrapper*>>& rhs,
                                  TermWrapper* condition);
    // The dense system over a square matrix given row by row.
    LUFactWrapper* equationSystem(const std::vector<std::vector<TermWrapper*>>& matrix,
                                  const std::vector<std::vector<TermWrapper*>>& rhs, TermWrapper* condition);
    // The linear program: costs, (lower, upper) pairs of the columns and of the rows, the matrix row by row.
    LPWrapper* lp(const std::vector<TermWrapper*>& objective, const std::vector<TermWrapper*>& columnBounds,
                  const std::vector<TermWrapper*>& rowBounds, const std::vector<std::vector<TermWrapper*>>& matrix,
                  bool maximize, TermWrapper* condition);

    // --- random data: each returns a new stochastic handle whose N samples
    // are drawn now, in future order; checks come before any draw ---
    // Random data over integer samples, one per future.
    TermWrapper* makeIntegerRandomData(const std::vector<std::int64_t>& samples);
    // Random data over real samples, one per future.
    TermWrapper* makeRealRandomData(const std::vector<double>& samples);
    // Random data over Boolean samples, one per future.
    TermWrapper* makeBoolRandomData(const std::vector<bool>& samples);
    // Uniform integers in [low, high]; low when high <= low.
    TermWrapper* discreteUniform(std::int64_t low, std::int64_t high);
    // Uniform reals in [low, high); low when high <= low.
    TermWrapper* continuousUniform(double low, double high);
    // Exponential reals of rate lambda limited to [low, high].
    TermWrapper* continuousExponential(double lambda, double low, double high);
    // Floors of exponential reals of rate lambda limited to [ceil(low), floor(high)].
    TermWrapper* discreteExponential(double lambda, double low, double high);
    // 1 with probability p, else 0.
    TermWrapper* bernoulli(double p);
    // Successes in n trials of probability p.
    TermWrapper* binomial(double p, std::int64_t n);
    // Poisson counts of the mean, limited to floor(upper), as reals.
    TermWrapper* poisson(double mean, double upper);
    // Normal reals limited to [low, high].
    TermWrapper* normal(double mean, double stdev, double low, double high);
    // Normal reals.
    TermWrapper* normal(double mean, double stdev);
    // Gamma reals of the shape and scale limited to [0, upper].
    TermWrapper* gamma(double shape, double scale, double upper);
    // values[l] with probability weights[l] / sum of the weights (integer weights, integer values).
    TermWrapper* categoricalDistribution(const std::vector<std::int64_t>& weights,
                                         const std::vector<std::int64_t>& values);
    // The same with integer weights and real values.
    TermWrapper* categoricalDistribution(const std::vector<std::int64_t>& weights, const std::vector<double>& values);
    // The same with integer weights and Boolean values.
    TermWrapper* categoricalDistribution(const std::vector<std::int64_t>& weights, const std::vector<bool>& values);
    // The same with real weights and integer values.
    TermWrapper* categoricalDistribution(const std::vector<double>& weights, const std::vector<std::int64_t>& values);
    // The same with real weights and real values.
    TermWrapper* categoricalDistribution(const std::vector<double>& weights, const std::vector<double>& values);
    // The same with real weights and Boolean values.
    TermWrapper* categoricalDistribution(const std::vector<double>& weights, const std::vector<bool>& values);
    // One real random data handle per component of the sampler's N rows, in component order.
    std::vector<TermWrapper*> userVectorDistribution(Vekton::UserVectorDistribution* sampler);

    // --- user-defined terms: computed or sampled by borrowed user objects,
    // which keepUntilEnd can keep alive until the environment ends ---
    // A term whose value the evaluator computes from the handles' values; every copy shares the evaluator.
    TermWrapper* userDefinedTerm(const std::vector<TermWrapper*>& handles, Vekton::UserEvalTerm* evaluator);
    // The same with an evaluator of its own for the main term and for each copy, made by the factory.
    TermWrapper* userDefinedTerm(const std::vector<TermWrapper*>& handles, Vekton::UserTermFactory* factory);
    // n handles over the outputs of a vector the evaluator computes; every copy shares the evaluator.
    std::vector<TermWrapper*> userDefinedVector(const std::vector<TermWrapper*>& handles,
                                                Vekton::UserEvalVector* evaluator, int n);
    // The same with an evaluator of its own for each copy, made by the factory.
    std::vector<TermWrapper*> userDefinedVector(const std::vector<TermWrapper*>& handles,
                                                Vekton::UserVectorFactory* factory, int n);
    // Random data drawn by the sampler from the deterministic features, drawn
    // again whenever a feature changes; refuses a stochastic feature.
    TermWrapper* userDefinedStochasticTerm(const std::vector<TermWrapper*>& features, Vekton::UserStochTerm* sampler);
    // The same for `dimension` components: one handle per component.
    std::vector<TermWrapper*> userDefinedStochasticVector(const std::vector<TermWrapper*>& features,
                                                          Vekton::UserStochVector* sampler, int dimension);
    // Holds owner (of a user object the terms borrow) until the environment ends.
    void keepUntilEnd(std::shared_ptr<void> owner) { callbackOwners.push_back(std::move(owner)); }
    // True while a call into user code made by this or the scenario environment runs.
    bool inUserCall() const { return userCalls > 0 || (scenarioEnv != nullptr && scenarioEnv->userCalls > 0); }
    // True while a solve of this environment runs, whichever thread asks.
    bool solving() const { return runningSolves > 0; }

    // --- solving ---
    // Minimises (maximises) `objective` for timeLimit seconds or until it
    // reaches bound; sets status and returns the objective's final value.
    double optimize(double timeLimit, DataStructures::Value bound, bool maximize);
    // Shapes each objective's quality between its fair and excellent targets
    // into one utility, installs it as the objective and maximises it
    // towards 1000; refuses lists of different or zero length, a random
    // objective and an inverted range before anything is built.
    double multiObjective(const std::vector<TermWrapper*>& objectives, std::vector<double> fair,
                          std::vector<double> excellent, const std::vector<bool>& directionMax, double timeLimit);
    // A new bound term scoring objective against bound when minimising.
    TermWrapper* setMinimizeTarget(TermWrapper* objective, const DataStructures::Value& bound);
    // A new bound term scoring objective against bound when maximising.
    TermWrapper* setMaximizeTarget(TermWrapper* objective, const DataStructures::Value& bound);
    // A new bound term, appended with its bound holder to objectiveBounds;
    // refuses an objective that is not deterministic.
    TermWrapper* objectiveBound(TermWrapper* objective, const DataStructures::Value& bound, bool maximize);
    // A new handle summing every posted constraint's violation.
    TermWrapper* infeasibilityTerm();
    // After an infeasible solve, the names of the constraints still violated.
    std::vector<std::string> infeasibleConstraintNames() const;

    // --- solution files ---
    // Reads one double per decision variable from path for the next solve.
    void initializeSolution(const std::string& path);
    // True when every value is finite and lies in its variable's domain, and
    // every permutation's positions are distinct.
    bool storedSolutionFits(const std::vector<double>& values);
    // Writes the decision variables' values to path, replacing any file there.
    void writeSolution(const std::string& path);

    // Storage of the objects made in this environment's build scopes, shared
    // with the scenario environment; the destructor deletes every object in
    // it before the storage goes.
    std::shared_ptr<ObjectArena> objectArena = std::make_shared<ObjectArena>();
    std::unique_ptr<Env> scenarioEnv;  // the model in the scenario slots (columns and copies); null when not stochastic
    bool evaluated = false;            // the graph is current for the present assignment
    int status = 0;                    // result status, a StatusType code (0: unoptimized)

    // Programs without a solution, failed recomputations and the calls now running.
    // Linear programs whose objective output is undefined now (no optimal
    // solution, or switched off): an undefined search target then ranks
    // below every solved one instead of ending the search.
    int unsolvedPrograms = 0;
    // A program of a layer below the top had no solution in some future of
    // the last layered evaluation.
    bool unsolvedInFutures = false;
    // Composites whose last recomputation failed; the next evaluation recomputes them.
    PendingRecomputation unrecomputed;
    // What failed again while a failed solve restored its assignment, one
    // text each; the caller attaches them to the solve's exception.
    std::vector<std::string> failureNotes;
    std::vector<std::shared_ptr<void>> callbackOwners;  // owners of borrowed user objects, released last
    int userCalls = 0;  // calls into user code now running (see UserCall)
    int runningSolves = 0;  // solves of this environment now running (see optimize)

private:
    friend class BuildScope;

    // The quantile (Tail false) or conditional value at risk (Tail true) aggregator.
    template <bool Tail>
    TermWrapper* aggregateOrderStatistic(TermWrapper* handle, double ratio, bool largest);

    // Builds one combined term per variable from its given terms: a constant
    // `none` for no term, the term itself for one, aggregate(kind) for several.
    void buildCombinedTerms(GivenTerms& terms, int kind, const DataStructures::Value& none);
    // The handle's main term, or its first scenario copy.
    Term* sideTerm(TermWrapper* handle, bool scenario) const;
    // Sets variable i on the main terms or on the first scenario copies, the
    // value moved into its domain (not set when it cannot be).
    void writeVariable(int variable, double value, bool scenario);
    // Sets every variable from values and re-derives the permutation elements.
    void assignSolution(const double values[], bool scenario);
    // Re-derives the permutation elements from the positions.
    void placeElements(bool scenario);
    // The position held by item k of a permutation.
    long long positionOf(int permutation, int k, bool scenario) const;
    // The item at a position of a permutation.
    long long elementAt(int permutation, int position, bool scenario) const;
    // Writes a permutation's position variable k.
    void writePosition(int permutation, int k, long long position, bool scenario);
    // Writes a permutation's element term at a position.
    void writeElement(int permutation, int position, long long k, bool scenario);
    // Sets variable2 (when >= 0), then variable, keeping permutations valid.
    void applyMove(int variable, double value, int variable2, double value2, bool scenario);
    // Records the swap that moves item k to `value` in the pending change sets.
    void stageSwap(int permutation, int k, double value, bool scenario);
    // Writes the swap that moves item k to `value`, reading staged values when overStaged.
    void applySwap(int permutation, int k, double value, bool overStaged, bool scenario);
    // A new handle over a mutable penalty weight (and its scenario copy).
    TermWrapper* makePenaltyWeightTerm(double weight);

    // Gives back the room the registries of objects keep beyond their
    // entries and the few a solve adds: a model about to be searched holds
    // what it uses, and the solve's own terms copy no registry.
    void trimRegistries();
    // Gives back the room of the registries (and stochastic stores) that
    // hold less than half of it, as an undone build leaves them; costs about
    // what the build cost.
    void trimOutgrownRegistries();
    // Reallocates each registry of objects whose size and capacity
    // `outgrown` accepts, with room for `room` more entries.
    template <class Outgrown>
    void trimRegistriesWhere(Outgrown outgrown, std::size_t room);

    // Reseeds with seedValue, raised by 7 times processID when that is not negative.
    void reseedForSolve();
    // The search target of a solve without constraints: the objective, negated when maximising.
    TermWrapper* unconstrainedSearchTarget(bool maximize);
    // The bound phase of a solve timed by `clock`; returns the final objective.
    double tightenBound(Corrobane::LocalSearch& search, SolveClock& clock, double userBound, double obj,
                        bool maximize);
    // Sets the bound of the running bound phase, in both environments.
    void moveBound(double value);

    std::vector<TermWrapper*> solveTerms;  // terms the running solve built for its search; retired when it ends
    bool ending = false;  // the destructor is deleting the owned objects
};

inline void Env::scheduleTerm(int id, int depth) {
    if (heldRoot != nullptr) releaseHeldRoot();
    // The propagation reads the composite's entry: its load starts as it is taken.
    waiting.add(id, depth, [this, id] { __builtin_prefetch(&composites[id]); });
}

inline void Composite::inputChanged(int inputIndex) {
    if (inputIndex >= 0) {
        // The evaluation reads this input's entry: start its load now.
        __builtin_prefetch(&inputs[inputIndex]);
        noteInputChanged(inputIndex);
    }
    env->scheduleTerm(id, depth);
}

}  // namespace Vekton_Impl
