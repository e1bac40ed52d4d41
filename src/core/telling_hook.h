#pragma once

namespace Vekton_Impl {

class DependentList;

// What an environment learns as one of its terms tells its consumers, while
// a shortcut of its propagation needs to know (see Env::tellingHook): the
// notification loop calls it first, and tells nobody when it answers false.
class TellingHook {
public:
    // Called before a term tells its consumers, `consumers`; false: the telling stops here.
    virtual bool beforeTelling(const DependentList& consumers) = 0;

protected:
    ~TellingHook() = default;
};

}  // namespace Vekton_Impl
