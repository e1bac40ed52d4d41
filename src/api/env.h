#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "api/constraint.h"
#include "api/env_link.h"
#include "api/operand_forms.h"
#include "api/status_type.h"
#include "api/term.h"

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

    // ---- Constants ----

    // A constant term of a number or a bool, or constant terms nested as the lists given.
    template <class Data, std::enable_if_t<forms::convertible<Data>, int> = 0>
    typename forms::Convert<Data>::Result convert(const Data& data)
    {
        requireEnv();
        return convertNest(data, forms::Convert<Data>::depth == 0);
    }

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

    // A constraint that holds when every one of the constraints holds.
    Constraint and_(const std::vector<Constraint>& constraints);
    // A constraint that holds when one of the constraints holds.
    Constraint or_(const std::vector<Constraint>& constraints);
    // The total violation of the constraints posted so far.
    Term infeasbility();
    // A term that is true while the total violation posted so far is at most 0.5.
    Term fulfills_all_constraints_posted_so_far();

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

    // The implementation environment; raises the ended text after `end`.
    Vekton_Impl::Env* requireEnv() const;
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
    // The handles of both sides of a relation: term sides checked (live,
    // of this environment, deterministic), then number sides made constants.
    std::pair<Vekton_Impl::TermWrapper*, Vekton_Impl::TermWrapper*> relationSides(const Operand& left,
                                                                                  const Operand& right);
    // The violation term of the relation code between the sides.
    Constraint relation(int code, const Operand& left, const Operand& right);
    // The wrappers of the constraints, each checked.
    std::vector<Vekton_Impl::TermWrapper*> constraintHandles(const std::vector<Constraint>& constraints);
    // Builds the relation and posts it under the name.
    void post(int code, const Operand& left, const Operand& right, std::string name);

    Vekton_Impl::EnvLinkPtr link_;
};

}  // namespace Vekton
