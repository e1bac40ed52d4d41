#include "core/transductor.h"

#include <stdexcept>
#include <string>

#include "core/mutable_data.h"
#include "engine/support_contact.h"

namespace Vekton_Impl {

Transductor::Transductor(Env* env, int layer, Term* src) : source(src) {
    if (!source->deterministic)
        throw std::runtime_error(
            std::string("Error in Transductor!\nTransducing from non-deterministic Term. Must use "
                        "Stochastic instead! Please report Error 802 to ") +
            supportContact + "\n");
    output = new MutableData(env, 0, layer, source->current);
}

}  // namespace Vekton_Impl
