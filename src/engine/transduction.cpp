/*
 * Swaps terms that live in another layer for copies in the requested one, rewriting the caller's
 * pointers in place. Both entry points look in layerCopies first, under the original term and the
 * layer, so a registered copy serves later requests too. Value and reference copies are outputs of
 * transductors appended to copyTransductors, and each append or registration records its undo step
 * right after it.
 */
#include <stdexcept>

#include "api/term_wrapper.h"
#include "core/mutable_data.h"
#include "core/reference_term.h"
#include "core/term.h"
#include "core/transductor.h"
#include "engine/env.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

void Env::transduceInputs(Term** terms, std::size_t count, int layer) {
    for (std::size_t i = 0; i < count; ++i) {
        Term*& t = terms[i];
        if (t == nullptr || t->layer == layer) continue;
        auto found = layerCopies.find({t, layer});
        if (found != layerCopies.end())
            t = found->second;
        else if (t->deterministic)
            t = valueCopy(t, layer);
        else
            t = stochasticStoreTerm(t, layer);
    }
}

// A reference is judged by the layer of the term it targets but registered under itself, so two
// references to one target get separate copies while sharing the target's value copy.
void Env::transduceReferences(std::vector<ReferenceTerm*>& references, int layer) {
    for (ReferenceTerm*& r : references) {
        Term* target = r->target->main;
        if (target == nullptr || target->layer == layer) continue;
        const auto key = std::make_pair(static_cast<Term*>(r), layer);
        auto found = layerCopies.find(key);
        if (found != layerCopies.end()) {
            r = static_cast<ReferenceTerm*>(found->second);
            continue;
        }
        if (!target->deterministic)
            throw std::runtime_error(
                std::string("Vekton internal error! Non-deterministic reference. Please report Error number 900 to ") +
                supportContact + "\n");
        if (layerCopies.count({target, layer}) == 0) valueCopy(target, layer);
        copyTransductors[layer].emplace_back(this, layer, r);
        // pop_back drops whatever is last, so the undo steps must run newest first.
        recordUndo([this, layer] { copyTransductors[layer].pop_back(); });
        ReferenceTerm* copy = copyTransductors[layer].back().referenceOutput;
        layerCopies.emplace(key, copy);
        recordUndo([this, key] { layerCopies.erase(key); });
        r = copy;
    }
}

MutableData* Env::valueCopy(Term* term, int layer) {
    // The value copy refuses a stochastic term: its per-future values travel
    // through a stochastic store instead.
    copyTransductors[layer].emplace_back(this, layer, term);
    recordUndo([this, layer] { copyTransductors[layer].pop_back(); });
    MutableData* copy = copyTransductors[layer].back().output;
    const auto key = std::make_pair(term, layer);
    layerCopies.emplace(key, copy);
    recordUndo([this, key] { layerCopies.erase(key); });
    return copy;
}

}  // namespace Vekton_Impl
