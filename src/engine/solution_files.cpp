// Solution files: one raw 8-byte double per decision variable, in the order
// of variableTerms, no header. A file read here waits in initialSolution
// until the next solve with decision variables starts from it.
#include "engine/env.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/variable_term.h"
#include "core/zorbe_variable.h"

namespace Vekton_Impl {

namespace {

// Writes bytes to a new file at path and flushes them to the disk before
// closing it; false when any step fails.
bool writeSynced(const std::string& path, const char* bytes, std::size_t count) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = true;
    while (ok && count > 0) {
        const ssize_t written = ::write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        ok = written > 0;
        if (ok) {
            bytes += written;
            count -= static_cast<std::size_t>(written);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

}  // namespace

void Env::initializeSolution(const std::string& path) {
    std::cout << "reading initial solution\n";
    std::vector<double> values(variableTerms.size());
    std::cout << "READING INITIAL FROM " << path << std::endl;
    const std::streamsize bytes = static_cast<std::streamsize>(values.size() * sizeof(double));
    std::ifstream file(path, std::ios::binary);
    if (file && file.read(reinterpret_cast<char*>(values.data()), bytes) && file.gcount() == bytes &&
            storedSolutionFits(values)) {
        initialSolution = std::move(values);
        noInitialSolution = false;
        return;
    }
    // A missing or short file, or one whose values the variables cannot take,
    // leaves nothing waiting: a solution read before it is dropped too, since
    // the caller meant to replace it.
    std::cout << "could not read initial solution!\n";
    initialSolution.clear();
    noInitialSolution = true;
}

bool Env::storedSolutionFits(const std::vector<double>& values) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!searchVariables[i]->contains(values[i])) return false;
    return permutationsValid(values.data());
}

void Env::writeSolution(const std::string& path) {
    if (variableTerms.empty()) return;
    std::vector<double> values;
    values.reserve(variableTerms.size());
    for (const VariableTerm* variable : variableTerms) values.push_back(variable->current.toDouble());

    // Written beside the target and flushed to the disk first, then renamed
    // over it, so that neither a reader nor a crash of the machine ever finds
    // a half-written solution under the final name.
    const std::string temporary = path + ".help";
    if (!writeSynced(temporary, reinterpret_cast<const char*>(values.data()), values.size() * sizeof(double)) ||
            std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("Could not write solution file " + path + "!\n");
    }
}

}  // namespace Vekton_Impl
