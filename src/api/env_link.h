#pragma once

#include <memory>
#include <stdexcept>
#include <utility>

namespace Vekton_Impl {

class Env;
class TermWrapper;

// Shared by a facade and by every public handle made through it: `env` is the
// implementation environment while it lives and null once `end` has deleted
// it. A handle reads the link, never its wrapper, to learn that the wrapper
// is gone, so a stale handle is refused instead of reading freed memory.
struct EnvLink {
    Env* env = nullptr;
};

using EnvLinkPtr = std::shared_ptr<EnvLink>;

// Texts of the refusals of stale and empty handles.
extern const char* const environmentEndedText;
extern const char* const termEmptyText;
// Refuses to end or solve env while a solve of it runs (from a callback or
// another thread) and from inside its callbacks.
void requireIdle(const Env& env);
// Refuses to add decision variables to env while a solve of it runs: the
// search holds one record per variable, fixed when it starts.
void requireModelOpen(const Env& env);

// The pointer a public handle holds, together with the link of the
// environment that made it. Empty when it holds no wrapper.
template <class Wrapper>
class WrapperRef {
public:
    WrapperRef() = default;
    WrapperRef(Wrapper* wrapper, EnvLinkPtr link) : wrapper_(wrapper), link_(std::move(link)) {}

    // The wrapper without any check (null for an empty reference).
    Wrapper* raw() const { return wrapper_; }
    // The link of the environment that made the wrapper (null when empty).
    const EnvLinkPtr& link() const { return link_; }
    // True when the reference holds no wrapper.
    bool empty() const { return wrapper_ == nullptr; }
    // The wrapper, or null for an empty reference; throws
    // "Environment has been ended!\n" when its environment was ended.
    Wrapper* live() const {
        if (wrapper_ == nullptr) return nullptr;
        if (!link_ || link_->env == nullptr) throw std::runtime_error(environmentEndedText);
        return wrapper_;
    }
    // The wrapper; throws "Term is empty!\n" for an empty reference and
    // "Environment has been ended!\n" when its environment was ended.
    Wrapper* checked() const {
        if (wrapper_ == nullptr) throw std::runtime_error(termEmptyText);
        return live();
    }

private:
    Wrapper* wrapper_ = nullptr;
    EnvLinkPtr link_;
};

// The reference a public term or constraint handle holds.
using TermRef = WrapperRef<TermWrapper>;

}  // namespace Vekton_Impl
