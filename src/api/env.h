#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/aggregator_type.h"
#include "api/canvas.h"
#include "api/condition.h"
#include "api/constraint.h"
#include "api/env_link.h"
#include "api/operand_forms.h"
#include "api/status_type.h"
#include "api/sub_models.h"
#include "api/tensor.h"
#include "api/sub_solvers.h"
#include "api/term.h"
#include "api/user_callbacks.h"
// The facade builds the N-D arrays of tensors from nested lists itself.
#include "structures/nd_array.h"

namespace Vekton {

// The public environment: one member per Python method form. Members check
// what they can judge themselves and hand the building to the implementation
// environment, which owns everything made. Copies share the environment;
// `end` deletes it for all of them and for every handle made through it.
//
// Members that take a number in place of a term are templates over the forms
// of `forms.h`; the bindings name one form as, e.g., `&Env::leq<Term, long long>`.
// After `end`, the operator members return the empty term; every other member
// except `version` and `end` raises "Environment has been ended!\n".
class Env {
public:
    // A new implementation environment, stochastic or not.
    explicit Env(bool stochastic = false);
    // A new implementation environment of a coordinated run.
    Env(int processID, int runID, bool stochastic = false);

    // The implementation environment (null after `end`, and in a moved-from facade).
    Vekton_Impl::Env* impl() const { return link_ ? link_->env : nullptr; }
    // The link that every handle made here shares.
    const Vekton_Impl::EnvLinkPtr& link() const { return link_; }

    // ---- Settings and services ----

    // The version text; works after `end` too.
    std::string version() const;
    // Deletes the implementation environment and everything it owns; a second call does nothing.
    void end();
    // Stores the seed and reseeds the random source (and the scenario environment).
    void seed(int value);
    // Sets the number of futures and derives the number sampled at a time from `speed`.
    void set_stochastic_parameters(int futures, double speed);
    // Stores the coordination interval and the time of the first coordination (seconds).
    void set_parallel_coordination_parameters(double coordinationInterval, double initialCoordinationAfter);
    // Lets a coordinated search run the pruning program first.
    void prune_seeds();
    // Clears the pruning flag.
    void do_not_prune_seeds();
    // Replaces the report interval, the reported terms and their names.
    void set_report(double interval, const std::vector<Term>& terms = {}, const std::vector<std::string>& names = {});
    // Runs a clean-up pass of `maxIter` iterations after each solve.
    void clean_solution(int maxIter = 10);
    // Adds a priority term to a decision variable.
    void variable_priority(const Term& variable, const Term& priority);
    // Adds a blocking condition to a decision variable.
    void variable_block(const Term& variable, const Term& condition);
    // Adds one categorical removal rule per position of the three lists.
    void remove_categorical(const std::vector<Term>& conditions, const std::vector<Term>& variables,
                            const std::vector<long long>& values);
    // Adds one categorical removal rule.
    void remove_categorical(const Term& condition, const Term& variable, long long value);

    // ---- Search parameters ----

    // Resets the parameter table from 15 probabilities, one per row.
    void set_default_parameters(const std::vector<double>& probabilities);
    // The parameter table as 180 scores.
    std::vector<double> get_parameters();
    // Reads the parameter table from a file.
    void set_parameters(const std::string& path);
    // Sets the parameter table from 0, 180 or 191 values.
    void set_parameters(const std::vector<double>& values);
    // Sets the probability of parameter rows 0 and 6.
    void set_local_improvement_size(double p);
    // Sets the probability of parameter row 4.
    void set_global_improvement_size(double p);
    // Sets the probabilities of parameter rows 8 and 9 (also Python's `set_restart_size`).
    void set_exploration_size(double a, double b);
    // Sets the probability of parameter row 12.
    void set_restart_likelihood(double p);

    // ---- Solution files, counters, status, solving ----

    // Writes the decision variables' values to a file.
    void write_solution(const std::string& path);
    // Reads the initial values of the next solve from a file.
    void initialize_solution(const std::string& path);
    // Evaluations of this environment and of its scenario environment.
    long long get_number_evaluations();
    // Number of decision-variable terms.
    long long get_number_variables();
    // Number of posted constraints.
    long long get_number_constraints();
    // The status the last solve left.
    StatusType get_status();
    // Evaluates every term over all futures.
    void evaluate();

    // Maximises one utility shaped from the objectives' qualities between
    // their fair and excellent targets (directionMax false: smaller is
    // better) for timeLimit seconds; returns the utility's final value.
    double multi_objective(const std::vector<Term>& objectives, const std::vector<double>& fair,
                           const std::vector<double>& excellent, const std::vector<bool>& directionMax,
                           double timeLimit);

    // ---- Decision variables ----

    // A continuous variable on [low, high] (a constant when low == high).
    Term continuous(double low, double high);
    // A continuous variable on [low, high] starting at init.
    Term continuous(double low, double high, double init);
    // An ordinal variable over the integers of [low, high].
    Term ordinal(double low, double high);
    // An ordinal variable over the integers of [low, high] starting at round(init).
    Term ordinal(double low, double high, double init);
    // A categorical variable over the integers of [low, high].
    Term categorical(double low, double high);
    // A categorical variable over the integers of [low, high] starting at round(init).
    Term categorical(double low, double high, double init);
    // A categorical variable over the allowed values inside [low, high].
    Term categorical(double low, double high, const std::vector<long long>& allowed);
    // A categorical variable over the allowed values inside [low, high] starting at round(init).
    Term categorical(double low, double high, const std::vector<long long>& allowed, double init);

    // ---- Structured decisions and sortings ----

    // A partition of numberOfItems items into numberOfPartitions sets, item i starting in set init[i].
    Partition partition(int numberOfPartitions, int numberOfItems, const std::vector<int>& init);
    // A partition of numberOfItems items into numberOfPartitions sets, every item in set 0.
    Partition partition(int numberOfPartitions, int numberOfItems);
    // A partition into numberOfSets sets and one more (the items left out), item i starting in init[i].
    Partition packing(int numberOfSets, int numberOfItems, const std::vector<int>& init);
    // A partition into numberOfSets sets and one more, every item in set 0.
    Partition packing(int numberOfSets, int numberOfItems);
    // A permutation of numberOfPositions positions starting at the identity.
    Permutation permutation(int numberOfPositions);
    // A permutation of len(init) positions, position i starting with element init[i].
    Permutation permutation(const std::vector<int>& init);
    // size non-negative weights summing to 1, starting at random.
    ConvexCombination convex_combination(int size);
    // Non-negative weights summing to 1, starting at init.
    ConvexCombination convex_combination(const std::vector<double>& init);
    // A full sort of the terms by their values rounded to integers.
    Sorting int_sorting(const std::vector<Term>& terms);
    // A full sort of the terms by their real values.
    Sorting float_sorting(const std::vector<Term>& terms);
    // The topNumber smallest (largest when maximize) terms in order at the front.
    Sorting partial_sorting(const std::vector<Term>& terms, int topNumber, bool maximize);
    // True while item `item` of the partition lies in set `index`; the empty term after `end`.
    Term bool_(const Partition& partition, int item, int index);

    // ---- Random data (stochastic environments only; one sample per future, drawn now) ----

    // Uniform integers in [low, high].
    Term discrete_uniform(long long low, long long high);
    // Uniform doubles in [low, high).
    Term continuous_uniform(double low, double high);
    // Exponential doubles of rate lambda limited to [low, high].
    Term continuous_exponential(double lambda, double low, double high);
    // Rounded-down exponential integers of rate lambda limited to [low, high].
    Term discrete_exponential(double lambda, double low, double high);
    // 1 with probability p, else 0.
    Term bernoulli(double p);
    // Successes in n trials of probability p.
    Term binomial(double p, long long n);
    // Poisson counts of the mean limited to floor(upper), as doubles.
    Term poisson(double mean, double upper);
    // Normal doubles.
    Term normal(double mean, double stdev);
    // Normal doubles limited to [low, high].
    Term normal(double mean, double stdev, double low, double high);
    // Gamma doubles of the shape and scale limited to [0, upper].
    Term gamma(double shape, double scale, double upper);
    // values[l] with probability weights[l] / the weights' sum; the six forms
    // of (long long or double weights) x (bool, long long or double values).
    template <class Weight, class Sample>
    Term categorical_distribution(const std::vector<Weight>& weights, const std::vector<Sample>& values);
    // Random data of the sampler's samples, one per future; the sampler is
    // called once, before the environment is asked to hold random data.
    Term user_distribution(UserDistribution& sampler);
    // One random data term per component of the sampler's rows, one row per future.
    std::vector<Term> user_vector_distribution(UserVectorDistribution& sampler);

    // ---- User-defined terms (the callback objects are borrowed: their
    // owners keep them alive until `end`; after `end` an empty result) ----

    // A term computed by the evaluator from the terms' values; the copies share it.
    Term user_defined_term(const std::vector<Term>& terms, UserEvalTerm& evaluator);
    // The same with one evaluator from the factory for the term and for each copy.
    Term user_defined_term(const std::vector<Term>& terms, UserTermFactory& factory);
    // n terms computed together by the evaluator; empty handles are left out of the inputs.
    std::vector<Term> user_defined_vector(const std::vector<Term>& terms, UserEvalVector& evaluator, int n);
    // The same with one evaluator from the factory for the vector and for each copy.
    std::vector<Term> user_defined_vector(const std::vector<Term>& terms, UserVectorFactory& factory, int n);
    // Random data drawn by the sampler from the deterministic feature terms, again whenever one changes.
    Term user_defined_stochastic_term(const std::vector<Term>& terms, UserStochTerm& sampler);
    // n such terms, the components of the sampler's rows; empty handles are left out of the features.
    std::vector<Term> user_defined_stochastic_vector(const std::vector<Term>& terms, UserStochVector& sampler, int n);

    // ---- Scenario aggregators (deterministic terms over a stochastic term's futures) ----

    // Share of futures whose value is >= the threshold (a deterministic term or a number).
    Term aggregate_relative_frequency_geq(const Term& term, const Term& threshold);
    template <class Scalar>
    Term aggregate_relative_frequency_geq(const Term& term, Scalar threshold);
    // Share of futures whose value is <= the threshold.
    Term aggregate_relative_frequency_leq(const Term& term, const Term& threshold);
    template <class Scalar>
    Term aggregate_relative_frequency_leq(const Term& term, Scalar threshold);
    // Share of futures whose value equals the threshold.
    Term aggregate_relative_frequency_eq(const Term& term, const Term& threshold);
    template <class Scalar>
    Term aggregate_relative_frequency_eq(const Term& term, Scalar threshold);
    // The quantile at ratio in [0, 1], counted from the largest values when largest.
    Term aggregate_quantile(const Term& term, double ratio, bool largest);
    // The conditional value at risk at ratio in [0, 1], from the largest values when largest.
    Term aggregate_cvar(const Term& term, double ratio, bool largest);
    // The mean over the futures.
    Term aggregate_mean(const Term& term);
    // The minimum over the futures.
    Term aggregate_min(const Term& term);
    // The maximum over the futures.
    Term aggregate_max(const Term& term);
    // The average absolute value over the futures.
    Term aggregate_aav(const Term& term);
    // The root mean square over the futures.
    Term aggregate_rmsv(const Term& term);
    // The geometric mean over the futures.
    Term aggregate_geometric_mean(const Term& term);
    // The biased variance over the futures.
    Term aggregate_variance(const Term& term);
    // The unbiased variance over the futures.
    Term aggregate_sample_variance(const Term& term);
    // The biased standard deviation over the futures.
    Term aggregate_stdev(const Term& term);

    // ---- Order statistics over a list ----

    // [value, position] of the index-th smallest of the terms (index rounded, clamped to the list).
    std::vector<Term> ith_smallest_value(const Term& index, const std::vector<Term>& terms);
    std::vector<Term> ith_smallest_value(long long index, const std::vector<Term>& terms);
    std::vector<Term> ith_smallest_value(int index, const std::vector<Term>& terms);
    // [value, position] of the index-th largest of the terms.
    std::vector<Term> ith_largest_value(const Term& index, const std::vector<Term>& terms);
    std::vector<Term> ith_largest_value(long long index, const std::vector<Term>& terms);
    std::vector<Term> ith_largest_value(int index, const std::vector<Term>& terms);

    // ---- Constants ----

    // A constant term of a number or a bool, or constant terms nested as the lists given.
    template <class Data, std::enable_if_t<forms::convertible<Data>, int> = 0>
    typename forms::Convert<Data>::Result convert(const Data& data)
    {
        requireEnv();
        return convertNest(data, forms::Convert<Data>::depth == 0);
    }

    // ---- Tensors ----

    // A constant tensor of the numbers or bools, or a tensor of the terms,
    // nested as given (1 to 6 levels). An empty or foreign term ends the process.
    template <class Data, std::enable_if_t<forms::tensorForm<Data>, int> = 0>
    Tensor tensor(const Data& data)
    {
        if constexpr (forms::nestOf<Data, Term>) {
            requireEnv();
            return tensorOfTerms(Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>(tensorHandles(data)));
        } else {
            return constantTensor(Vekton_Impl::NdArray<typename Vekton_Impl::NestLeaf<Data>::type>(data));
        }
    }
    // The element of the tensor selected by one index term per dimension;
    // the empty term after `end`.
    Term index(const std::vector<Term>& indices, const Tensor& tensor);

    // ---- Canvases ----

    // A constant canvas of the numbers or bools, or a canvas of references
    // to the terms, nested as given (1 to 6 levels). An empty or foreign term
    // ends the process.
    template <class Data, std::enable_if_t<forms::tensorForm<Data>, int> = 0>
    Canvas canvas(const Data& data)
    {
        if constexpr (forms::nestOf<Data, Term>) {
            requireEnv();
            return canvasOfTerms(Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>(tensorHandles(data, canvasTexts)));
        } else {
            return constantCanvas(Vekton_Impl::NdArray<typename Vekton_Impl::NestLeaf<Data>::type>(data));
        }
    }
    // The element of the canvas selected by one index term per dimension;
    // the empty term after `end`.
    Term index(const std::vector<Term>& indices, const Canvas& canvas);
    // A new canvas equal to `canvas` except that the element at index list i
    // stands for values[i]; the empty canvas after `end` (counts are checked first).
    Canvas assignment(const Canvas& canvas, const std::vector<std::vector<Term>>& indices,
                      const std::vector<Term>& values);

    // ---- Operators (opcodes of the shared unary and binary operator tables) ----

    // |x|
    Term abs(const Term& x) { return unary(1, x); }
    // x squared
    Term sqr(const Term& x) { return unary(12, x); }
    // square root of x
    Term sqrt(const Term& x) { return unary(13, x); }
    // standard normal distribution function at x
    Term norm_cdf(const Term& x) { return unary(16, x); }
    // standard normal quantile of x
    Term probit(const Term& x) { return unary(17, x); }
    // e to the x
    Term exp(const Term& x) { return unary(3, x); }
    // natural logarithm of x
    Term log(const Term& x) { return unary(2, x); }
    // min(x, 0)
    Term min_0(const Term& x) { return unary(4, x); }
    // max(x, 0)
    Term max_0(const Term& x) { return unary(5, x); }
    // sine of x
    Term sin(const Term& x) { return unary(10, x); }
    // cosine of x
    Term cos(const Term& x) { return unary(11, x); }
    // x rounded up
    Term ceil(const Term& x) { return unary(6, x); }
    // x rounded down
    Term floor(const Term& x) { return unary(7, x); }
    // x rounded to the nearest integer
    Term round(const Term& x) { return unary(8, x); }
    // x rounded toward zero
    Term trunc(const Term& x) { return unary(9, x); }

    // |a - b|
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::allNumbers, A, B>, int> = 0>
    Term abs(const A& a, const B& b) { return binary(8, operand(a), operand(b)); }
    // Euclidean norm of (a, b)
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::noInt64, A, B>, int> = 0>
    Term eucl(const A& a, const B& b) { return binary(9, operand(a), operand(b)); }
    // target / divisor rounded to the nearest integer
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::noInt64, A, B>, int> = 0>
    Term round_div(const A& target, const B& divisor) { return binary(3, operand(target), operand(divisor)); }
    // integer division of target by divisor
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::noInt64, A, B>, int> = 0>
    Term div(const A& target, const B& divisor) { return binary(2, operand(target), operand(divisor)); }
    // target modulo the rounded modulus
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::noInt64, A, B>, int> = 0>
    Term round_mod(const A& target, const B& modulus) { return binary(5, operand(target), operand(modulus)); }
    // base to the power exponent
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::noInt64, A, B>, int> = 0>
    Term power(const A& base, const B& exponent) { return binary(6, operand(base), operand(exponent)); }
    // base to the power of the rounded exponent
    template <class A, class B, std::enable_if_t<forms::binary<forms::Right::noNumber, A, B>, int> = 0>
    Term power_round_exp(const A& base, const B& exponent) { return binary(7, operand(base), operand(exponent)); }

    // ---- Conditions, indicators, if-then-else ----

    // A switch condition: case k holds while the condition's value equals matches[k].
    SwitchCondition switch_condition(const Term& condition, const std::vector<Term>& matches);
    // A switch condition whose case k holds while the condition's value is k, for k < match_index.
    SwitchCondition switch_condition(const Term& condition, int match_index);
    // An interval condition watching the term; the intervals come with its users.
    IntervalCondition interval_condition(const Term& term);
    // True while the switch condition is in case `index`.
    Term bool_(const SwitchCondition& switchCondition, int index);
    // True while the term of the interval condition lies in [low, high].
    Term bool_(const IntervalCondition& intervalCondition, double low, double high);
    // `then` while the condition is true, else `otherwise`; a branch is a term, a number or a bool.
    template <class Then, class Otherwise,
              std::enable_if_t<forms::branch<Then> && forms::branch<Otherwise>, int> = 0>
    Term if_(const Term& condition, const Then& then, const Otherwise& otherwise)
    {
        return ifThenElse(condition, operand(then), operand(otherwise));
    }

    // ---- Constraints ----

    // The constraint left <= right.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    Constraint leq(const L& left, const R& right) { return relation(leqCode, operand(left), operand(right)); }
    // The constraint left < right.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    Constraint lt(const L& left, const R& right) { return relation(ltCode, operand(left), operand(right)); }
    // The constraint left >= right.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    Constraint geq(const L& left, const R& right) { return relation(geqCode, operand(left), operand(right)); }
    // The constraint left > right.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    Constraint gt(const L& left, const R& right) { return relation(gtCode, operand(left), operand(right)); }
    // The constraint left == right.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    Constraint eq(const L& left, const R& right) { return relation(eqCode, operand(left), operand(right)); }
    // The constraint left != right.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    Constraint neq(const L& left, const R& right) { return relation(neqCode, operand(left), operand(right)); }

    // Posts a constraint under a name (its position when the name is empty).
    void enforce(const Constraint& constraint, std::string name = "");
    // Posts term_a <= term_b.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    void enforce_leq(const L& term_a, const R& term_b, std::string name = "") { post(leqCode, operand(term_a), operand(term_b), std::move(name)); }
    // Posts term_a < term_b.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    void enforce_lt(const L& term_a, const R& term_b, std::string name = "") { post(ltCode, operand(term_a), operand(term_b), std::move(name)); }
    // Posts term_a >= term_b.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    void enforce_geq(const L& term_a, const R& term_b, std::string name = "") { post(geqCode, operand(term_a), operand(term_b), std::move(name)); }
    // Posts term_a > term_b.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    void enforce_gt(const L& term_a, const R& term_b, std::string name = "") { post(gtCode, operand(term_a), operand(term_b), std::move(name)); }
    // Posts term_a == term_b.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    void enforce_eq(const L& term_a, const R& term_b, std::string name = "") { post(eqCode, operand(term_a), operand(term_b), std::move(name)); }
    // Posts term_a != term_b.
    template <class L, class R, std::enable_if_t<forms::relation<L, R>, int> = 0>
    void enforce_neq(const L& term_a, const R& term_b, std::string name = "") { post(neqCode, operand(term_a), operand(term_b), std::move(name)); }

    // ---- Aggregations over lists, scalar products and matrices ----
    // Each returns the empty term after `end`, the kind's constant for an
    // empty list, and ends the process for a term of another environment.

    // The aggregation of a kind over all the terms.
    Term aggregate(AggregatorType kind, const std::vector<Term>& terms);
    // sum of the terms
    Term sum(const std::vector<Term>& terms) { return aggregate(Sum, terms); }
    // product of the terms
    Term prod(const std::vector<Term>& terms) { return aggregate(Product, terms); }
    // smallest of the terms
    Term min(const std::vector<Term>& terms) { return aggregate(Min, terms); }
    // list position of the smallest term
    Term argmin(const std::vector<Term>& terms) { return aggregate(ArgMin, terms); }
    // largest of the terms
    Term max(const std::vector<Term>& terms) { return aggregate(Max, terms); }
    // list position of the largest term
    Term argmax(const std::vector<Term>& terms) { return aggregate(ArgMax, terms); }
    // true unless a term is false
    Term and_(const std::vector<Term>& terms) { return aggregate(And, terms); }
    // true when a term is true
    Term or_(const std::vector<Term>& terms) { return aggregate(Or, terms); }
    // sample variance of the terms (divisor n - 1)
    Term sample_variance(const std::vector<Term>& terms) { return aggregate(Sample_Variance, terms); }
    // population standard deviation of the terms
    Term standard_deviation(const std::vector<Term>& terms) { return aggregate(STDEV, terms); }
    // population variance of the terms
    Term variance(const std::vector<Term>& terms) { return aggregate(Variance, terms); }
    // sum of the absolute values of the terms
    Term norm1(const std::vector<Term>& terms) { return aggregate(Norm_1, terms); }
    // square root of the sum of squares of the terms
    Term norm2(const std::vector<Term>& terms) { return aggregate(Norm_2, terms); }
    // arithmetic mean of the terms
    Term mean(const std::vector<Term>& terms) { return aggregate(Mean, terms); }
    // n-th root of the product of the n terms
    Term geometric_mean(const std::vector<Term>& terms) { return aggregate(Geometric_Mean, terms); }
    // square root of the mean square of the terms
    Term rmsv(const std::vector<Term>& terms) { return aggregate(RMSV, terms); }
    // mean of the absolute values of the terms
    Term average_absolute_value(const std::vector<Term>& terms) { return aggregate(Average_Absolute_Value, terms); }

    // The aggregation of a kind over the terms, term i counting while switch
    // condition i is in case cases[i]. The conditioned forms raise
    // "aggregate_if..." texts for lists of other lengths than the terms and
    // for terms or conditions of another environment.
    Term aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                      const std::vector<SwitchCondition>& conditions, const std::vector<int>& cases);
    // The same, every term counting while its switch condition is in case `caseIndex`.
    Term aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                      const std::vector<SwitchCondition>& conditions, int caseIndex);
    // The same, term i counting while the term of interval condition i lies in [lower[i], upper[i]].
    Term aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                      const std::vector<IntervalCondition>& conditions, const std::vector<double>& lower,
                      const std::vector<double>& upper);
    // The same, every term counting while the term of its interval condition lies in [low, high].
    Term aggregate_if(AggregatorType kind, const std::vector<Term>& terms,
                      const std::vector<IntervalCondition>& conditions, double low, double high);
    // The aggregation of a kind over the terms, term i counting while item i
    // of the partition lies in set `set`; a term of another environment ends
    // the process, a partition of another environment raises.
    Term aggregate_if(AggregatorType kind, const std::vector<Term>& terms, const Partition& partition, int set);
    // The conditioned forms of each aggregation: `sum_if(terms, conditions, cases)` and so
    // on, one per form of `aggregate_if`.
    template <class... Form> Term sum_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Sum, terms, form...); }
    template <class... Form> Term prod_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Product, terms, form...); }
    template <class... Form> Term min_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Min, terms, form...); }
    template <class... Form> Term argmin_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(ArgMin, terms, form...); }
    template <class... Form> Term max_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Max, terms, form...); }
    template <class... Form> Term argmax_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(ArgMax, terms, form...); }
    template <class... Form> Term and_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(And, terms, form...); }
    template <class... Form> Term or_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Or, terms, form...); }
    template <class... Form> Term sample_variance_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Sample_Variance, terms, form...); }
    template <class... Form> Term standard_deviation_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(STDEV, terms, form...); }
    template <class... Form> Term variance_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Variance, terms, form...); }
    template <class... Form> Term norm1_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Norm_1, terms, form...); }
    template <class... Form> Term norm2_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Norm_2, terms, form...); }
    template <class... Form> Term mean_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Mean, terms, form...); }
    template <class... Form> Term geometric_mean_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Geometric_Mean, terms, form...); }
    template <class... Form> Term rmsv_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(RMSV, terms, form...); }
    template <class... Form> Term average_absolute_value_if(const std::vector<Term>& terms, const Form&... form) { return aggregate_if(Average_Absolute_Value, terms, form...); }

    // a1*b1 + ... + an*bn; lists of unequal length end the process.
    Term scalar_product(const std::vector<Term>& a, const std::vector<Term>& b);
    // The matrix of the same handles with rows and columns exchanged.
    std::vector<std::vector<Term>> matrix_transpose(const std::vector<std::vector<Term>>& m);
    // The matrix whose entry (i, j) is the scalar product of row i of a and column j of b.
    std::vector<std::vector<Term>> matrix_multiplication(const std::vector<std::vector<Term>>& a,
                                                         const std::vector<std::vector<Term>>& b);

    // A constraint that holds when every one of the constraints holds.
    Constraint and_(const std::vector<Constraint>& constraints);
    // A constraint that holds when one of the constraints holds.
    Constraint or_(const std::vector<Constraint>& constraints);
    // The total violation of the constraints posted so far.
    Term infeasbility();
    // A term that is true while the total violation posted so far is at most 0.5.
    Term fulfills_all_constraints_posted_so_far();

    // ---- Sub-solvers (every handle non-empty and of this environment) ----

    // A linear program: costs, (lower, upper) pairs of the columns and of the rows, the matrix row by row.
    LP lp(const std::vector<Term>& objective, const std::vector<Term>& varBounds, const std::vector<Term>& rowBounds,
          const std::vector<std::vector<Term>>& matrix, bool maximize);
    // The same, solved only while the Boolean condition holds.
    LP lp(const std::vector<Term>& objective, const std::vector<Term>& varBounds, const std::vector<Term>& rowBounds,
          const std::vector<std::vector<Term>>& matrix, bool maximize, const Term& condition);
    // A dense equation system: a square matrix row by row and the right-hand sides.
    EQSystem equation_system(const std::vector<std::vector<Term>>& matrix, const std::vector<std::vector<Term>>& rhs);
    // The same, solved only while the Boolean condition holds.
    EQSystem equation_system(const std::vector<std::vector<Term>>& matrix, const std::vector<std::vector<Term>>& rhs,
                             const Term& condition);
    // A sparse equation system: nonzeros[k] at (rows[k], columns[k]).
    EQSystem equation_system(const std::vector<Term>& nonzeros, const std::vector<int>& rows,
                             const std::vector<int>& columns, const std::vector<std::vector<Term>>& rhs);
    // The same, solved only while the Boolean condition holds.
    EQSystem equation_system(const std::vector<Term>& nonzeros, const std::vector<int>& rows,
                             const std::vector<int>& columns, const std::vector<std::vector<Term>>& rhs,
                             const Term& condition);

private:
    // A number where a term is expected: 32-bit integers widen to 64 bits,
    // floats to doubles, exactly.
    using Number = std::variant<long long, double, bool>;
    // One side of an operator or relation.
    using Operand = std::variant<Term, Number>;

    // Relation codes passed to the implementation environment.
    static constexpr int leqCode = 0, eqCode = 1, geqCode = 2, neqCode = 3, ltCode = 4, gtCode = 5;

    // The operand standing for a term or a number.
    template <class T>
    static Operand operand(const T& x)
    {
        if constexpr (forms::isTerm<T>) return x;
        else if constexpr (std::is_same_v<T, bool>) return Number(x);
        else if constexpr (std::is_integral_v<T>) return Number(static_cast<long long>(x));
        else return Number(static_cast<double>(x));
    }

    // Bools inside lists become 64-bit integers; a single bool stays a bool.
    template <class Data>
    typename forms::Convert<Data>::Result convertNest(const Data& data, bool single)
    {
        if constexpr (forms::Convert<Data>::depth == 0) {
            if constexpr (std::is_same_v<Data, bool>) return constant(single ? Number(data) : Number(data ? 1LL : 0LL));
            else return constant(std::get<Number>(operand(data)));
        } else {
            typename forms::Convert<Data>::Result result;
            result.reserve(data.size());
            for (std::size_t i = 0; i < data.size(); ++i)
                result.push_back(convertNest(static_cast<typename Data::value_type>(data[i]), false));
            return result;
        }
    }

    // The tensor of the array of handles.
    Tensor tensorOfTerms(const Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>& handles);
    // The constant tensor of the array.
    template <class T>
    Tensor constantTensor(Vekton_Impl::NdArray<T> constants);
    // The texts that end the process for an empty or a foreign element.
    struct ElementTexts {
        const char* empty;    // an element without a term
        const char* foreign;  // an element of another environment
    };
    static constexpr ElementTexts tensorTexts{"Tensor contains Terms with no implementation!\n",
                                              "Tensor has terms that do not share the same environment!\n"};
    static constexpr ElementTexts canvasTexts{"Canvas contains Terms with no implementation!\n",
                                              "Canvas has terms that do not share the same environment!\n"};
    // The wrapper of one element of a tensor or canvas of terms; an empty
    // handle or one of another environment ends the process with the texts.
    Vekton_Impl::TermWrapper* tensorElement(const Term& element, const ElementTexts& texts) const;
    // The wrappers of the elements, nested as the terms, each checked in walk order.
    template <class Data>
    Vekton_Impl::Nest<Vekton_Impl::TermWrapper*, Vekton_Impl::NestDepth<Data, Term>::value> tensorHandles(
        const Data& data, const ElementTexts& texts = tensorTexts) const
    {
        if constexpr (std::is_same_v<Data, Term>) {
            return tensorElement(data, texts);
        } else {
            Vekton_Impl::Nest<Vekton_Impl::TermWrapper*, Vekton_Impl::NestDepth<Data, Term>::value> handles;
            handles.reserve(data.size());
            for (const auto& inner : data) handles.push_back(tensorHandles(inner, texts));
            return handles;
        }
    }
    // The canvas of references to the array of handles.
    Canvas canvasOfTerms(const Vekton_Impl::NdArray<Vekton_Impl::TermWrapper*>& handles);
    // The constant canvas of the array.
    template <class T>
    Canvas constantCanvas(Vekton_Impl::NdArray<T> constants);
    // The index wrappers of a live environment: an empty handle or one of
    // another environment raises.
    std::vector<Vekton_Impl::TermWrapper*> indexHandles(const std::vector<Term>& indices) const;

    // The implementation environment; raises the ended text after `end`.
    Vekton_Impl::Env* requireEnv() const;
    // The implementation environment for a member that adds decision
    // variables: refused after `end` and while a solve of it runs.
    Vekton_Impl::Env* modelEnv() const;
    // The wrapper of a non-empty handle of this live environment; raises
    // the empty, ended or foreign-environment text otherwise.
    Vekton_Impl::TermWrapper* own(const Vekton_Impl::TermRef& handle) const;
    // A handle of a wrapper made here.
    Term made(Vekton_Impl::TermWrapper* wrapper) const { return Term(wrapper, link_); }
    // The defined value of a number.
    static DataStructures::Value valueOf(const Number& number);
    // A new constant term of the number.
    Term constant(const Number& number);
    // The ordinal or categorical variable over the integers of [low, high],
    // starting at round(*init) when init is given.
    Term integerVariable(int kind, double low, double high, const double* init);
    // The operator members' common path: empty term after `end` or for an
    // empty argument, fatal exit for a term of another environment, else the
    // operator term of the opcode.
    Term unary(int code, const Term& x);
    Term binary(int code, const Operand& a, const Operand& b);
    // The handles of the operands that are terms (null for numbers) after the
    // operator members' checks: false after `end` or when a term operand is
    // empty (the member returns the empty term); a term of another
    // environment ends the process with `foreignText`.
    template <std::size_t N>
    bool operatorHandles(const Operand* const (&operands)[N], const char* foreignText,
                         Vekton_Impl::TermWrapper* (&handles)[N]) const;
    // The if-then-else term over the operands, number branches made constants (then first).
    Term ifThenElse(const Term& condition, const Operand& then, const Operand& otherwise);
    // The handles of both sides of a relation: term sides checked (live,
    // of this environment, deterministic), then number sides made constants.
    std::pair<Vekton_Impl::TermWrapper*, Vekton_Impl::TermWrapper*> relationSides(const Operand& left,
                                                                                  const Operand& right);
    // The violation term of the relation code between the sides.
    Constraint relation(int code, const Operand& left, const Operand& right);
    // The wrappers of the terms, each checked like `own`.
    std::vector<Vekton_Impl::TermWrapper*> ownAll(const std::vector<Term>& terms) const;
    // The wrappers of the constraints, each checked.
    std::vector<Vekton_Impl::TermWrapper*> constraintHandles(const std::vector<Constraint>& constraints);
    // Builds the relation and posts it under the name.
    void post(int code, const Operand& left, const Operand& right, std::string name);
    // The wrappers of the terms in order, each checked right after the one
    // before: an empty or ended handle raises its text, a handle of another
    // environment writes `foreignText` to the error stream and ends the process.
    std::vector<Vekton_Impl::TermWrapper*> listHandles(const std::vector<Term>& terms, const char* foreignText) const;
    // A list that a conditioned form needs as long as its terms, and the
    // suffix of "aggregate_if" that a list of another length raises.
    struct LengthCheck {
        std::size_t length;
        const char* suffix;
    };
    // The conditioned aggregation of a kind after the form's checks, in this
    // order: the lengths, each term (a foreign one raises "aggregate_if"
    // followed by `foreignTermSuffix`), each condition; `form` is passed on
    // after the conditions' wrappers.
    template <class Condition, class... Form>
    Term conditionedAggregate(AggregatorType kind, const std::vector<Term>& terms,
                              const std::vector<Condition>& conditions, std::initializer_list<LengthCheck> lengths,
                              const char* foreignTermSuffix, const Form&... form);

    // The scenario aggregator of an AggregatorType code over the term.
    Term scenarioStatistic(const Term& term, int code);
    // The relative frequency of the term against a threshold handle.
    Term relativeFrequency(const Term& term, Vekton_Impl::TermWrapper* threshold, int direction);
    // The wrappers of the inputs of a user-defined term or vector, each
    // tested in order: a handle of another environment ends the process with
    // `foreignText`; empty handles are left out when dropEmpty, else refused
    // once every handle was tested.
    std::vector<Vekton_Impl::TermWrapper*> userInputs(const std::vector<Term>& terms, bool dropEmpty,
                                                      const char* foreignText) const;
    // The handles of a vector's wrappers.
    std::vector<Term> madeAll(const std::vector<Vekton_Impl::TermWrapper*>& wrappers) const;
    // The term forms' path: the empty term after `end`, else the handle of
    // make(wrappers of the inputs), every input tested, empty ones refused.
    template <class Make>
    Term userDefinedTerm(const std::vector<Term>& terms, const char* foreignText, Make make);
    // The vector forms' path: an empty list after `end`, else the handles of
    // make(wrappers of the non-empty inputs); a negative n is refused first.
    template <class Make>
    std::vector<Term> userDefinedTerms(const std::vector<Term>& terms, int n, Make make);
    // The order statistic [value, position] over the terms of an index handle or a long long index.
    template <class Index>
    std::vector<Term> ithValue(const Index& index, const std::vector<Term>& terms, bool largest);

    // The same for every row of a matrix.
    std::vector<std::vector<Vekton_Impl::TermWrapper*>> ownRows(const std::vector<std::vector<Term>>& rows) const;
    // The linear program with an optional condition (null: none).
    LP makeLp(const std::vector<Term>& objective, const std::vector<Term>& varBounds,
              const std::vector<Term>& rowBounds, const std::vector<std::vector<Term>>& matrix, bool maximize,
              const Term* condition);

    Vekton_Impl::EnvLinkPtr link_;
};

}  // namespace Vekton
