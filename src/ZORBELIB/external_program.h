#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Corrobane {

// A program this process starts and controls: waits for, terminates or
// leaves running. A program is reaped in every case: terminating waits for
// its end, and one left running is waited for by a thread of its own, so no
// finished program lingers as a zombie.
class ExternalProgram {
public:
    // Starts program with the arguments; a missing program or a failed start raises std::runtime_error.
    ExternalProgram(const std::string& program, const std::vector<std::string>& arguments);
    // Terminates the program when it is still attached and running.
    ~ExternalProgram();
    ExternalProgram(const ExternalProgram&) = delete;
    ExternalProgram& operator=(const ExternalProgram&) = delete;

    // Waits until the program exits and returns its exit code.
    int wait();
    // Ends the program at once and reaps it.
    void terminate();
    // Lets the program run on; it is reaped when it exits.
    void leaveRunning();

private:
    struct Handle;
    std::unique_ptr<Handle> handle;
};

}  // namespace Corrobane
