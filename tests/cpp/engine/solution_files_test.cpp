#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <limits>
#include <vector>

#include "api/status_type.h"
#include "engine/solve_fixture.h"

namespace solve_test {

// Every fsync of this program: the file flushed and what `watchedPath` held
// at that moment.
struct SyncRecord {
    std::string file;
    std::vector<double> watched;
};
std::vector<SyncRecord> syncRecords;
std::string watchedPath;

}  // namespace solve_test

// This program's fsync stands in front of the C library's: it notes each call
// for the tests, then flushes as usual.
extern "C" int fsync(int fd) {
    char target[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    solve_test::SyncRecord record{length > 0 ? std::string(target, static_cast<std::size_t>(length)) : "", {}};
    if (!solve_test::watchedPath.empty()) {
        std::ifstream file(solve_test::watchedPath, std::ios::binary);
        double value;
        while (file.read(reinterpret_cast<char*>(&value), sizeof value)) record.watched.push_back(value);
    }
    solve_test::syncRecords.push_back(record);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace solve_test {
namespace {

void writeBytes(const std::string& path, const std::vector<double>& values, std::size_t bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(values.data()), static_cast<std::streamsize>(bytes));
}

std::vector<double> readDoubles(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<double> values(std::filesystem::file_size(path) / sizeof(double));
    file.read(reinterpret_cast<char*>(values.data()), static_cast<std::streamsize>(values.size() * sizeof(double)));
    return values;
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// x continuous on [0, 10], k ordinal on [0, 20], objective x + k.
struct Model {
    Env env{false};
    TermWrapper* x = continuous(env, 0, 10);
    TermWrapper* k = ordinal(env, 0, 20);
    Model() { env.objective = sum(env, {x, k}); }
    void set(double xValue, double kValue) {
        env.setVariable(0, xValue);
        env.setVariable(1, kValue);
    }
    // A solve that ends at once: its target is met by any assignment.
    void solveAtOnce() { env.optimize(1, Value(1e20, 0), false); }
};

TEST(SolutionFiles, WrittenAndReadBackBitForBit) {
    TempFolder folder("zentrivox_solution_roundtrip");
    const std::string path = folder.file("best.sol");
    Model written;
    written.set(1.0 / 3.0, 7);
    CoutCapture out;
    written.env.writeSolution(path);
    EXPECT_FALSE(std::filesystem::exists(path + ".help"));
    const std::vector<double> onDisk = readDoubles(path);
    ASSERT_EQ(onDisk.size(), 2u);
    EXPECT_TRUE(sameBits(onDisk[0], 1.0 / 3.0));
    EXPECT_EQ(onDisk[1], 7);

    Model read;
    read.env.initializeSolution(path);
    EXPECT_FALSE(read.env.noInitialSolution);
    ASSERT_EQ(read.env.initialSolution.size(), 2u);
    EXPECT_TRUE(sameBits(read.env.initialSolution[0], 1.0 / 3.0));
    EXPECT_EQ(out.str(), "reading initial solution\nREADING INITIAL FROM " + path + "\n");

    // The next solve starts from the file and uses it once.
    read.solveAtOnce();
    EXPECT_EQ(read.env.status, Vekton::bounded);
    EXPECT_TRUE(sameBits(valueOf(read.x), 1.0 / 3.0));
    EXPECT_EQ(valueOf(read.k), 7);
    EXPECT_TRUE(read.env.noInitialSolution);
    read.set(2, 3);
    read.solveAtOnce();
    EXPECT_EQ(valueOf(read.x), 2);
}

TEST(SolutionFiles, WritingReplacesAnExistingFile) {
    TempFolder folder("zentrivox_solution_replace");
    const std::string path = folder.file("best.sol");
    Model m;
    for (double x : {1.5, 2.5}) {
        m.set(x, 4);
        m.env.writeSolution(path);
        EXPECT_EQ(readDoubles(path), (std::vector<double>{x, 4}));
        EXPECT_FALSE(std::filesystem::exists(path + ".help"));
    }
}

// The new solution reaches the disk before the rename puts it under the
// final name, which until then holds the previous one.
TEST(SolutionFiles, ANewSolutionIsOnTheDiskBeforeItReplacesTheOldOne) {
    TempFolder folder("zentrivox_solution_synced");
    const std::string path = folder.file("best.sol");
    Model m;
    m.set(1.5, 4);
    m.env.writeSolution(path);
    m.set(2.5, 6);
    syncRecords.clear();
    watchedPath = path;
    m.env.writeSolution(path);
    watchedPath.clear();
    ASSERT_EQ(syncRecords.size(), 1u);
    EXPECT_EQ(std::filesystem::path(syncRecords[0].file), std::filesystem::canonical(folder.path) / "best.sol.help");
    EXPECT_EQ(syncRecords[0].watched, (std::vector<double>{1.5, 4}));
    EXPECT_EQ(readDoubles(path), (std::vector<double>{2.5, 6}));
}

TEST(SolutionFiles, WritingWhereNoFileCanBeMadeRaises) {
    TempFolder folder("zentrivox_solution_unwritable");
    const std::string path = folder.file("missing/best.sol");
    Model m;
    EXPECT_THROW(m.env.writeSolution(path), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(path + ".help"));
}

TEST(SolutionFiles, NoVariablesWriteNoFile) {
    TempFolder folder("zentrivox_solution_empty");
    const std::string path = folder.file("best.sol");
    Env env(false);
    env.writeSolution(path);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".help"));
}

// A file that is missing or holds fewer than 8 bytes per variable is
// refused, and no solution waits afterwards, not even one read before.
TEST(SolutionFiles, MissingOrShortFilesLeaveNothingWaiting) {
    TempFolder folder("zentrivox_solution_short");
    const std::string good = folder.file("good.sol");
    const std::string shortFile = folder.file("short.sol");
    writeBytes(good, {3, 4}, 16);
    writeBytes(shortFile, {3, 4}, 12);
    for (const std::string& bad : {shortFile, folder.file("absent.sol")}) {
        Model m;
        CoutCapture out;
        m.env.initializeSolution(good);
        m.env.initializeSolution(bad);
        EXPECT_NE(out.str().find("READING INITIAL FROM " + bad + "\ncould not read initial solution!\n"),
                  std::string::npos)
                << out.str();
        EXPECT_TRUE(m.env.noInitialSolution);
        m.set(1, 2);
        m.solveAtOnce();
        EXPECT_EQ(valueOf(m.x), 1) << bad;
        EXPECT_EQ(valueOf(m.k), 2) << bad;
    }
}

// A stored value that is not finite or lies outside its variable's domain
// makes the file unreadable: the message, nothing waiting, nothing used.
TEST(SolutionFiles, ValuesTheVariablesCannotTakeAreNotRead) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    TempFolder folder("zentrivox_solution_domain");
    const std::string path = folder.file("bad.sol");
    const std::vector<double> files[] = {{nan, 4}, {inf, 4}, {10.5, 4}, {-1e-9, 4}, {3, 21}, {3, -1}, {3, nan}};
    for (const std::vector<double>& values : files) {
        writeBytes(path, values, 16);
        Model m;
        CoutCapture out;
        m.env.initializeSolution(path);
        EXPECT_NE(out.str().find("could not read initial solution!\n"), std::string::npos) << values[0];
        EXPECT_TRUE(m.env.noInitialSolution);
        m.set(1, 2);
        m.solveAtOnce();
        EXPECT_EQ(valueOf(m.x), 1) << values[0] << " " << values[1];
        EXPECT_EQ(valueOf(m.k), 2) << values[0] << " " << values[1];
    }
    // On the bounds, and an integer value off a whole number (it is rounded), are read.
    writeBytes(path, {10, 19.6}, 16);
    Model m;
    CoutCapture out;
    m.env.initializeSolution(path);
    EXPECT_FALSE(m.env.noInitialSolution);
}

// A solution read for fewer variables than the model has at solve time is
// not used.
TEST(SolutionFiles, SolutionOfAnotherSizeIsNotUsed) {
    TempFolder folder("zentrivox_solution_size");
    const std::string path = folder.file("two.sol");
    writeBytes(path, {3, 4}, 16);
    Model m;
    CoutCapture out;
    m.env.initializeSolution(path);
    continuous(m.env, 0, 1);
    m.solveAtOnce();
    EXPECT_EQ(valueOf(m.x), 0);
    EXPECT_EQ(valueOf(m.k), 0);
}

}  // namespace
}  // namespace solve_test
