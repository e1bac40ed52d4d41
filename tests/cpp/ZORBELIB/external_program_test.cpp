/*
 * Checks that a missing program makes the constructor throw an error with its full path, and that
 * wait returns the exit code of a started one.
 */
#include "ZORBELIB/external_program.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using Corrobane::ExternalProgram;

TEST(ExternalProgram, AMissingProgramIsNamedInTheError) {
    try {
        ExternalProgram program("/no/such/folder/bin/gorv.exe", {"a"});
        FAIL() << "started";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Coordination program not found: /no/such/folder/bin/gorv.exe\n");
    }
}

TEST(ExternalProgram, WaitsForTheExitCode) {
    ExternalProgram program("/bin/sh", {"-c", "exit 3"});
    EXPECT_EQ(program.wait(), 3);
}

}  // namespace
