#pragma once

namespace Vekton_Impl {

class Env;

// Base of every object an environment owns. A term, handle, record or
// structure is made unattached (env null, id, depth and layer -1) and is
// attached by setEnv, which also enters it in the environment's list for its
// kind. The environment deletes it, through this base, when it ends.
class EnvObject {
public:
    EnvObject() = default;
    EnvObject(const EnvObject&) = delete;
    EnvObject& operator=(const EnvObject&) = delete;
    // Tells an open build scope of the environment that this object is gone.
    virtual ~EnvObject();
    // Attaches the object to env and registers it in env's list for its kind.
    virtual void setEnv(Env* env) = 0;

    Env* env = nullptr;  // owning environment; null until attached
    int id = -1;         // position in the environment's list (composites only)
    int depth = -1;      // a composite is deeper than each of its inputs
    int layer = -1;      // evaluation stage
};

}  // namespace Vekton_Impl
