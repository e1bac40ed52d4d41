#pragma once

namespace Vekton_Impl {

class DynamicCompositeTerm;

// An activation, deactivation or refresh queued for a dependent on another
// layer; delivered when that layer evaluates the future it was queued for.
struct LayerMessage {
    int input = -1;                           // input position; negative: refresh
    DynamicCompositeTerm* dependent = nullptr;  // receives the message
    bool activate = false;                    // activate(input) or deactivate(input)

    // Switches or refreshes the dependent, which schedules itself alone.
    void deliver() const;
};

}  // namespace Vekton_Impl
