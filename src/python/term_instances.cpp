/*
 * Builds and reads the Python objects that hold terms, bypassing pybind11's registration of
 * instances. keepTermsOutOfInstanceMap must run first: it fills `termInfo`, which the other
 * functions dereference, and wraps the type's init hook. Objects constructed from Python pass
 * through that wrapper, while newTermObject fills in the instance and its holder itself.
 */
#include "python/term_instances.h"

#include <memory>
#include <new>
#include <utility>

namespace py = pybind11;

namespace Vekton {
namespace {

py::detail::type_info* termInfo = nullptr;
void (*registeringInit)(py::detail::instance*, const void*) = nullptr;

// pybind11's own initialisation, which builds the holder, with the instance
// marked as registered so that it does not register it.
void initWithoutRegistration(py::detail::instance* instance, const void* holder) {
    py::detail::value_and_holder v_h = instance->get_value_and_holder(termInfo);
    v_h.set_instance_registered(true);
    registeringInit(instance, holder);
    // Cleared again because deallocation deregisters an instance marked as registered and fails
    // when the map has no entry for it.
    v_h.set_instance_registered(false);
}

}  // namespace

void keepTermsOutOfInstanceMap(TermClass& cls) {
    termInfo = py::detail::get_type_info(reinterpret_cast<PyTypeObject*>(cls.ptr()));
    // Saved before the swap; a second call would save the wrapper itself, which would then call
    // itself without end.
    registeringInit = termInfo->init_instance;
    termInfo->init_instance = &initWithoutRegistration;
}

const Term* termOfInstance(PyObject* object) {
    if (Py_TYPE(object) != termInfo->type) return nullptr;
    auto* instance = reinterpret_cast<py::detail::instance*>(object);
    if (!instance->simple_layout) return nullptr;
    // Still null when `__init__` has not run.
    return static_cast<const Term*>(instance->simple_value_holder[0]);
}

PyObject* newTermObject(Term&& term) {
    try {
        auto object = py::reinterpret_steal<py::object>(py::detail::make_new_instance(termInfo->type));
        if (!object) return nullptr;
        auto* instance = reinterpret_cast<py::detail::instance*>(object.ptr());
        py::detail::value_and_holder v_h = instance->get_value_and_holder(termInfo);
        // If this throws, the value pointer is still null, so dropping `object` destroys no term.
        auto* held = new Term(std::move(term));
        v_h.value_ptr() = held;
        instance->owned = true;
        new (&v_h.holder<TermClass::holder_type>()) TermClass::holder_type(held);
        v_h.set_holder_constructed();
        return object.release().ptr();
    } catch (...) {
        py::detail::try_translate_exceptions();
        return nullptr;
    }
}

}  // namespace Vekton
