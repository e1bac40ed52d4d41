#pragma once
// The redirection of std::cout into Python's sys.stdout that the module
// initialisation, the solves and `Env.index` run under.
#include "api/output_redirect.h"

namespace Vekton {

// Sends std::cout to sys.stdout while the result lives: the sys.stdout of
// the moment, or the one of a redirection already installed by another
// thread. Raises AttributeError, before anything changes, when sys.stdout
// has no `write` or `flush`.
OutputRedirect toSysStdout();

}  // namespace Vekton
