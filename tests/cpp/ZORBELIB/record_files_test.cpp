/*
 * Writes records of doubles into a temporary folder and checks both the raw bytes on disk and what
 * readDoubleRecords makes of them. The write tests cover the byte layout and the case where the
 * target file already exists; the read test covers partial, empty and missing files.
 */
#include "ZORBELIB/record_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/solve_fixture.h"

namespace {

namespace fs = std::filesystem;
using Records = std::vector<std::vector<double>>;

std::vector<unsigned char> bytesOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(RecordFiles, RecordsAreLittleEndianDoublesWithoutHeader) {
    solve_test::TempFolder root("zentrivox_record_files_1");
    const std::string path = root.path.string() + "/out_1.file";
    const double record[] = {0, 1.0, -2.5, 0, 12.5};
    ASSERT_TRUE(Corrobane::writeDoublesFile(record, 5, path));
    const std::vector<unsigned char> bytes = bytesOf(path);
    ASSERT_EQ(bytes.size(), 40u);
    const std::vector<unsigned char> one = {0, 0, 0, 0, 0, 0, 0xf0, 0x3f};
    // The second double of the record fills bytes 8 to 15. 1.0 has the bit pattern
    // 0x3ff0000000000000, so with the low byte first it ends in f0 3f.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 8, bytes.begin() + 16), one);
    EXPECT_FALSE(fs::exists(path + ".help"));

    Records read;
    ASSERT_TRUE(Corrobane::readDoubleRecords(read, 5, path));
    EXPECT_EQ(read, (Records{{0, 1.0, -2.5, 0, 12.5}}));
}

TEST(RecordFiles, AnExistingOutFileIsNeverReplaced) {
    solve_test::TempFolder root("zentrivox_record_files_2");
    const std::string path = root.path.string() + "/out_0.file";
    const double first[] = {0, 1, 2};
    const double second[] = {1, 3, 4};
    ASSERT_TRUE(Corrobane::writeDoublesFile(first, 3, path));
    // The call still reports success although the path is taken: the record goes to the ".help"
    // file beside it, and the first one stays as it was.
    ASSERT_TRUE(Corrobane::writeDoublesFile(second, 3, path));
    Records read;
    ASSERT_TRUE(Corrobane::readDoubleRecords(read, 3, path));
    EXPECT_EQ(read, (Records{{0, 1, 2}}));
    // Reading appends, so without this the first record would still be in front.
    read.clear();
    ASSERT_TRUE(Corrobane::readDoubleRecords(read, 3, path + ".help"));
    EXPECT_EQ(read, (Records{{1, 3, 4}}));

    // Once the collector has taken the out file, the next record goes through.
    fs::remove(path);
    ASSERT_TRUE(Corrobane::writeDoublesFile(first, 3, path));
    EXPECT_EQ(bytesOf(path).size(), 24u);
    EXPECT_FALSE(Corrobane::writeDoublesFile(first, 3, root.path.string() + "/missing/out_0.file"));
}

TEST(RecordFiles, ReadingKeepsWholeRecordsAndAppends) {
    solve_test::TempFolder root("zentrivox_record_files_3");
    const std::string path = root.path.string() + "/in.file";
    const Records three = {{0, 1, 2}, {1, -3, 4.25}, {2, NAN, 6}};
    ASSERT_TRUE(Corrobane::replaceDoubleRecords(three, path));
    std::ofstream(path, std::ios::binary | std::ios::app) << "stray";  // 5 bytes of a partial record

    Records read = {{9, 9, 9}};
    ASSERT_TRUE(Corrobane::readDoubleRecords(read, 3, path));
    // The file holds 3 * 24 + 5 = 77 bytes, which is three whole records and a rest that is
    // dropped. They follow the record already in the vector, so read[i + 1] matches three[i].
    ASSERT_EQ(read.size(), 4u);
    EXPECT_EQ(read[2], three[1]);
    // NaN compares unequal to itself, so this record can't be checked with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(read[3][1]));

    struct Empty {
        std::string content;
        long long recordLength;
    };
    // No bytes, one byte short of a 24-byte record, and a record length of zero: each must fail
    // and leave the vector empty.
    for (const Empty& k : {Empty{"", 3}, Empty{std::string(23, 'x'), 3}, Empty{std::string(24, 'x'), 0}}) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << k.content;
        Records none;
        EXPECT_FALSE(Corrobane::readDoubleRecords(none, k.recordLength, path)) << k.content.size();
        EXPECT_TRUE(none.empty());
    }
    Records none;
    EXPECT_FALSE(Corrobane::readDoubleRecords(none, 3, root.path.string() + "/missing.file"));
}

}  // namespace
