#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace Vekton_Impl {

// One step a failed build runs to revert a change: a small callable kept in
// place. Making one never allocates, so a change can be journalled right
// after it is made without a second failure point between the two; its
// captures (pointers, indices, keys, flags) must fit `capacity` bytes and
// copy as plain bytes, which the compiler checks.
class UndoAction {
public:
    static constexpr std::size_t capacity = 32;

    // No action.
    UndoAction() = default;
    // Keeps a copy of undo.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, UndoAction>>>
    UndoAction(F undo) noexcept : run(&call<F>) {
        static_assert(sizeof(F) <= capacity && alignof(F) <= alignof(std::max_align_t),
                      "an undo action captures a few words at most");
        static_assert(std::is_trivially_copy_constructible_v<F> && std::is_trivially_destructible_v<F>,
                      "an undo action captures plain values only");
        ::new (static_cast<void*>(storage)) F(undo);
    }

    // Runs the action (none: nothing).
    void operator()() {
        if (run != nullptr) run(storage);
    }

private:
    template <class F>
    static void call(void* callable) {
        (*static_cast<F*>(callable))();
    }

    void (*run)(void*) = nullptr;
    alignas(std::max_align_t) unsigned char storage[capacity] = {};
};

}  // namespace Vekton_Impl
