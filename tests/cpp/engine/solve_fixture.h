/*
 * Lets tests build small models directly on the engine's Env, capture std::cout and use scratch
 * files. Terms made by the free functions are handles, which valueOf reads after a solve. Both
 * classes clean up in their destructors, so a failed ASSERT that returns early still restores the
 * stream and removes the folder.
 */
#pragma once

// Helpers for tests that solve small models built through the environment's
// own operations.

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "api/aggregator_type.h"
#include "api/term_wrapper.h"
#include "core/value.h"
#include "core/variable_term.h"
#include "engine/env.h"

namespace solve_test {

using DataStructures::Value;
using Vekton_Impl::Env;
using Vekton_Impl::TermWrapper;

// Collects everything written to std::cout while it lives.
class CoutCapture {
public:
    // Installing the new buffer returns the old one; text must stay declared before saved, because
    // it has to be constructed by then.
    CoutCapture() : saved(std::cout.rdbuf(text.rdbuf())) {}
    ~CoutCapture() { std::cout.rdbuf(saved); }
    CoutCapture(const CoutCapture&) = delete;
    CoutCapture& operator=(const CoutCapture&) = delete;
    std::string str() const { return text.str(); }

private:
    std::ostringstream text;
    std::streambuf* saved;
};

// A fresh folder under the system's temporary folder, removed with its
// contents when the object dies.
class TempFolder {
public:
    // The process id separates test programs running at once; within one process, a second object
    // of the same name empties the first one's folder.
    explicit TempFolder(const std::string& name)
        : path(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The error code overload reports failure without throwing, which in a destructor would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    std::string file(const std::string& name) const { return (path / name).string(); }

    std::filesystem::path path;
};

inline TermWrapper* constant(Env& env, double x) { return env.makeConstant(Value(x, 0)); }

inline TermWrapper* continuous(Env& env, double lower, double upper) {
    return env.makeVariable(Vekton_Impl::continuousKind, lower, upper, false, 0);
}

inline TermWrapper* ordinal(Env& env, double lower, double upper) {
    return env.makeVariable(Vekton_Impl::ordinalKind, lower, upper, false, 0);
}

inline TermWrapper* sum(Env& env, const std::vector<TermWrapper*>& terms) { return env.aggregate(Vekton::Sum, terms); }

// Reads the value already stored in the term and triggers no evaluation.
inline double valueOf(const TermWrapper* handle) { return handle->main->current.toDouble(); }

}  // namespace solve_test
