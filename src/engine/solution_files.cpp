// Solution files: one raw 8-byte double per decision variable, in the order
// of variableTerms, no header. A file read here waits in initialSolution
// until the next solve with decision variables starts from it.
#include "engine/env.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/variable_term.h"

namespace Vekton_Impl {

void Env::initializeSolution(const std::string& path) {
    std::cout << "reading initial solution\n";
    std::vector<double> values(variableTerms.size());
    std::cout << "READING INITIAL FROM " << path << std::endl;
    const std::streamsize bytes = static_cast<std::streamsize>(values.size() * sizeof(double));
    std::ifstream file(path, std::ios::binary);
    if (file && file.read(reinterpret_cast<char*>(values.data()), bytes) && file.gcount() == bytes) {
        initialSolution = std::move(values);
        noInitialSolution = false;
        return;
    }
    // A missing or short file leaves nothing waiting: a solution read before
    // it is dropped too, since the caller meant to replace it.
    std::cout << "could not read initial solution!\n";
    initialSolution.clear();
    noInitialSolution = true;
}

void Env::writeSolution(const std::string& path) {
    if (variableTerms.empty()) return;
    std::vector<double> values;
    values.reserve(variableTerms.size());
    for (const VariableTerm* variable : variableTerms) values.push_back(variable->current.toDouble());

    // Written beside the target first, then renamed over it, so a reader
    // never sees a half-written solution.
    const std::string temporary = path + ".help";
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    const bool written =
            file && file.write(reinterpret_cast<const char*>(values.data()),
                               static_cast<std::streamsize>(values.size() * sizeof(double)));
    file.close();
    if (!written || file.fail() || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw std::runtime_error("Could not write solution file " + path + "!\n");
    }
}

}  // namespace Vekton_Impl
