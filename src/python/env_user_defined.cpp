// `user_defined_term` and `user_defined_vector`, registered after the last
// `average_absolute_value_if`. The class of the callback picks the form; the
// factory form of `user_defined_vector` takes a native-only interface and
// is never selected from Python.
#include <pybind11/stl.h>

#include "python/keep_until_end.h"
#include "python/members.h"

namespace Vekton {

void defineEnvUserDefined(EnvClass& cls)
{
    cls.def("user_defined_term", keepingCallback<Term, UserEvalTerm>(&Env::user_defined_term));
    cls.def("user_defined_term", keepingCallback<Term, UserTermFactory>(&Env::user_defined_term));
    cls.def("user_defined_vector", keepingCallback<std::vector<Term>, UserEvalVector>(&Env::user_defined_vector));
    cls.def("user_defined_vector", keepingCallback<std::vector<Term>, UserVectorFactory>(&Env::user_defined_vector));
}

}  // namespace Vekton
