#pragma once

namespace Vekton_Impl {

// What an environment learns as one of its terms tells its consumers, while
// a shortcut of its propagation needs to know (see Env::tellingHook): the
// notification loop calls it first, and tells nobody when it answers false.
class TellingHook {
public:
    // Called before a term tells its consumers; false: the telling stops here.
    virtual bool beforeTelling() = 0;

protected:
    ~TellingHook() = default;
};

}  // namespace Vekton_Impl
