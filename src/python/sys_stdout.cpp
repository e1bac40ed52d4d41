#include "python/sys_stdout.h"

#include <pybind11/pybind11.h>

#include <memory>
#include <string>

namespace py = pybind11;

namespace Vekton {
namespace {

// The `write` and `flush` of one sys.stdout, released under the interpreter
// lock whichever thread drops the last reference.
struct SysStdout {
    py::object write;
    py::object flush;
};

std::shared_ptr<TextSink> sysStdoutSink() {
    py::object out = py::module_::import("sys").attr("stdout");
    std::shared_ptr<SysStdout> target(new SysStdout{out.attr("write"), out.attr("flush")}, [](SysStdout* held) {
        py::gil_scoped_acquire gil;
        delete held;
    });
    // The code writing to std::cout cannot take an exception: a failing
    // write is reported the way Python reports errors it cannot raise.
    return std::make_shared<TextSink>([target](const std::string& text) {
        py::gil_scoped_acquire gil;
        try {
            auto line = py::reinterpret_steal<py::object>(
                PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
            if (!line) throw py::error_already_set();
            target->write(line);
            target->flush();
        } catch (py::error_already_set& error) {
            error.discard_as_unraisable("zentrivox writing to sys.stdout");
        }
    });
}

}  // namespace

OutputRedirect toSysStdout() { return OutputRedirect(sysStdoutSink()); }

}  // namespace Vekton
