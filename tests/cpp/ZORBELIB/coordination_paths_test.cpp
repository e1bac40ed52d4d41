/*
 * Checks how CoordinationPaths builds its folder, file and program names from an install path and
 * four integers, along with the helpers for number text, environment strings and directories. The
 * name tests compare strings. The directory test works inside a temporary folder and takes one
 * subfolder through creation, filling, clearing and removal, in that order.
 */
#include "ZORBELIB/coordination_paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/solve_fixture.h"

namespace {

namespace fs = std::filesystem;
using Corrobane::CoordinationPaths;

TEST(CoordinationPaths, JoinsEveryNameWithThePlatformSeparator) {
    const std::string sep(1, static_cast<char>(fs::path::preferred_separator));
    const std::string install = sep + "opt" + sep + "vekton";
    // The four integers land in separate places: 7 names the run folder, 2 and 3 the search
    // directory, -4 the output file.
    const CoordinationPaths p(install, 7, 2, 3, -4);
    EXPECT_EQ(p.installPath, install);
    // tmpRoot ends in a separator, unlike the other folder names.
    EXPECT_EQ(p.tmpRoot, install + sep + "tmp" + sep);
    EXPECT_EQ(p.runFolder, install + sep + "tmp" + sep + "7");
    EXPECT_EQ(p.searchDirectory, p.runFolder + sep + "VektonLS_2_3");
    EXPECT_EQ(p.outPath, p.searchDirectory + sep + "out_-4.file");
    EXPECT_EQ(p.inPath, p.searchDirectory + sep + "in.file");
    EXPECT_EQ(p.pruningProgram, install + sep + "bin" + sep + "trell.exe");
    EXPECT_EQ(p.collectorProgram, install + sep + "bin" + sep + "gorv.exe");
}

TEST(CoordinationPaths, LongInstallPathsAndNegativeRunIdsAreKeptWhole) {
    const std::string install(600, 'v');
    const CoordinationPaths p(install, -12, 1, 1, 0);
    EXPECT_EQ(p.outPath.substr(0, 600), install);
    EXPECT_NE(p.runFolder.find("-12"), std::string::npos);
    // The tail has 32 characters, so the whole path has 632; a shortened path would fail here.
    EXPECT_EQ(p.outPath.size(), 600 + std::string("/tmp/-12/VektonLS_1_1/out_0.file").size());
}

TEST(CoordinationPaths, IntegersAsDecimalText) {
    EXPECT_EQ(Corrobane::intToString(0), "0");
    EXPECT_EQ(Corrobane::intToString(-2147483648LL), "-2147483648");
    EXPECT_EQ(Corrobane::intToString(13790), "13790");
}

TEST(CoordinationPaths, EnvironmentStringsAreEmptyWhenUnset) {
    ::unsetenv("ZENTRIVOX_TEST_UNSET_VARIABLE");
    EXPECT_EQ(Corrobane::getEnvString("ZENTRIVOX_TEST_UNSET_VARIABLE"), "");
    ::setenv("ZENTRIVOX_TEST_UNSET_VARIABLE", "a b", 1);
    EXPECT_EQ(Corrobane::getEnvString("ZENTRIVOX_TEST_UNSET_VARIABLE"), "a b");
    ::unsetenv("ZENTRIVOX_TEST_UNSET_VARIABLE");
}

TEST(CoordinationPaths, FoldersAreCreatedEmptiedAndRemoved) {
    solve_test::TempFolder root("zentrivox_coordination_paths_1");
    const std::string folder = root.path.string() + "/run";
    Corrobane::createDirectoryIfMissing(folder);
    Corrobane::createDirectoryIfMissing(folder);  // already there: nothing happens
    // Nested folders make sure that clearing goes deeper than one level.
    fs::create_directories(folder + "/deep/er");
    std::ofstream(folder + "/deep/er/file") << "x";
    std::ofstream(folder + "/top") << "y";
    Corrobane::clearDirectory(folder);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));

    EXPECT_THROW(Corrobane::clearDirectory(root.path.string() + "/missing"), fs::filesystem_error);
    // The folder "no" is absent, so creating "parent" would take two levels, and that is refused.
    EXPECT_THROW(Corrobane::createDirectoryIfMissing(root.path.string() + "/no/parent"), fs::filesystem_error);
    Corrobane::removeDirectoryQuietly(folder);
    Corrobane::removeDirectoryQuietly(folder);  // gone: ignored
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
