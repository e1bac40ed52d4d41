#pragma once
// The Python instances of `Term`. They are kept out of pybind11's map of
// instances by address: that map only finds the Python object of a C++
// object that a binding returns by reference, which no binding does for a
// term (terms are returned by value, each as a new object), and an insertion
// there costs more time than the rest of the instance and about 40 bytes.
// newTermObject (term_caster.h) is defined with them.
#include "python/members.h"

namespace Vekton {

// Makes every instance of cls's type, however created, skip the map; call
// once, right after the class is created.
void keepTermsOutOfInstanceMap(TermClass& cls);

// The handle held by an instance of exactly `Term`, or null for any other
// object (subclass instances included) and for an instance not initialised.
const Term* termOfInstance(PyObject* object);

}  // namespace Vekton
