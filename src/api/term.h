#pragma once

#include <vector>

#include "api/env_link.h"

namespace DataStructures {
class Value;
}

namespace Vekton {

class Env;

// The public term handle: a pointer to a term handle owned by an environment,
// or nothing (the empty term). Copied by value; owns nothing. Every member
// refuses a handle whose environment was ended ("Environment has been
// ended!\n") and, where it needs a term, an empty one ("Term is empty!\n").
class Term {
public:
    // The empty term.
    Term() = default;
    // A handle of `wrapper`, made by the environment behind `link`.
    Term(Vekton_Impl::TermWrapper* wrapper, Vekton_Impl::EnvLinkPtr link);
    // A new constant term of `value` in the environment of `env`.
    Term(const Env& env, const DataStructures::Value& value);

    // True when the term has one value in every future.
    bool is_deterministic() const;
    // False exactly when the term's current value is flagged undefined.
    bool status_ok() const;
    // The current value of a deterministic, defined term as a double.
    double get_value() const;
    // The term's value in every future of its environment, in future order.
    std::vector<double> get_values() const;
    // The negation of the term (empty for the empty term).
    Term operator-() const;
    // The logical negation of the term (empty for the empty term).
    Term not_() const;

    // The wrapper without any check (null for the empty term).
    Vekton_Impl::TermWrapper* wrapper() const { return ref_.raw(); }
    // The wrapper with its link, for members that check it themselves.
    const Vekton_Impl::TermRef& ref() const { return ref_; }
    // A handle of `made`, a wrapper of this handle's environment.
    Term wrap(Vekton_Impl::TermWrapper* made) const { return Term(made, ref_.link()); }

private:
    Vekton_Impl::TermRef ref_;
};

}  // namespace Vekton
