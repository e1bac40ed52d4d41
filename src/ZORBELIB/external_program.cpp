/*
 * Starts a program through Boost.Process and owns its child handle until the program is terminated
 * or left to run. Both reset the handle, and wait, terminate and leaveRunning dereference it, so
 * none of them may follow.
 */
#include "ZORBELIB/external_program.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include <boost/process/args.hpp>
#include <boost/process/child.hpp>
#include <boost/process/exe.hpp>

namespace Corrobane {

struct ExternalProgram::Handle {
    boost::process::child child;
};

ExternalProgram::ExternalProgram(const std::string& program, const std::vector<std::string>& arguments) {
    std::error_code ec;
    // With ec, a path that cannot be examined counts as missing instead of raising
    // filesystem_error.
    if (!std::filesystem::is_regular_file(program, ec))
        throw std::runtime_error("Coordination program not found: " + program + "\n");
    try {
        handle = std::make_unique<Handle>(
                Handle{boost::process::child(boost::process::exe = program, boost::process::args = arguments)});
    } catch (const std::exception& e) {
        throw std::runtime_error("Coordination program " + program + " could not start: " + e.what() + "\n");
    }
}

ExternalProgram::~ExternalProgram() {
    // The handle is null after leaveRunning, so a program left running outlives this object.
    if (handle) terminate();
}

int ExternalProgram::wait() {
    std::error_code ignored;
    handle->child.wait(ignored);
    return handle->child.exit_code();
}

void ExternalProgram::terminate() {
    std::error_code ignored;
    if (handle->child.running(ignored)) handle->child.terminate(ignored);
    handle.reset();
}

void ExternalProgram::leaveRunning() {
    // The thread takes over the child because destroying one still attached would terminate the
    // program.
    std::thread([child = std::move(handle->child)]() mutable {
        std::error_code ignored;
        child.wait(ignored);
    }).detach();
    handle.reset();
}

}  // namespace Corrobane
