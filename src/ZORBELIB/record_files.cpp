/*
 * Stores doubles as bare 8-byte values and reads them back. Both writers pass their values through
 * writeRaw into a sibling temporary file, and the target path changes only by the rename that
 * follows. They differ in that rename: one leaves an existing target alone, the other replaces it.
 * The reader sizes its work from the opened file and undoes the encoding value by value.
 */
#include "ZORBELIB/record_files.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Corrobane {

namespace {

// Shifting the bit pattern, rather than copying memory, fixes the byte order whatever the host's
// own: 1.0 is 0x3FF0000000000000 and gives six zero bytes, then F0, then 3F.
void encode(double value, unsigned char bytes[8]) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, 8);
    for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(bits >> (8 * k));
}

double decode(const unsigned char bytes[8]) {
    std::uint64_t bits = 0;
    // The cast must come before the shift: a byte would otherwise promote to int, too narrow for
    // shifts up to 56.
    for (int k = 0; k < 8; ++k) bits |= static_cast<std::uint64_t>(bytes[k]) << (8 * k);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

bool writeRaw(std::ofstream& file, const double values[], long long count) {
    unsigned char bytes[8];
    for (long long k = 0; k < count; ++k) {
        encode(values[k], bytes);
        file.write(reinterpret_cast<const char*>(bytes), 8);
    }
    // Stream error flags stick, so one test after the loop covers each write in it.
    return static_cast<bool>(file);
}

}  // namespace

bool renameWithoutReplacing(const std::string& from, const std::string& to) {
#if defined(__linux__) && defined(RENAME_NOREPLACE)
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two errors mean that the call or its flag is unsupported, so the hard link below is
    // tried; others, such as an existing target, are final.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
#if defined(__unix__) || defined(__APPLE__)
    // A hard link fails when the target exists; the link then takes the
    // temporary file's place.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
#else
    // The platform's rename does not replace an existing file here.
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

bool writeDoublesFile(const double values[], long long count, const std::string& path) {
    const std::string helper = path + ".help";
    {
        // The block closes the stream, flushing its buffer, before the rename.
        std::ofstream file(helper, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        writeRaw(file, values, count);
    }
    renameWithoutReplacing(helper, path);
    return true;
}

bool readDoubleRecords(std::vector<std::vector<double>>& out, long long recordLength, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file || recordLength <= 0) return false;
    // The size of the opened file, not of the path: the collector may
    // replace the path at any time.
    file.seekg(0, std::ios::end);
    const auto size = static_cast<long long>(file.tellg());
    file.seekg(0, std::ios::beg);
    // Both divisions round down: 100 bytes at recordLength 5 are 12 doubles, so 2 records and 80
    // bytes read.
    const long long records = size / 8 / recordLength;
    if (records == 0) return false;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(records * recordLength * 8));
    // Reading everything before decoding leaves `out` unchanged on failure.
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return false;
    for (long long r = 0; r < records; ++r) {
        std::vector<double> record(static_cast<std::size_t>(recordLength));
        for (long long k = 0; k < recordLength; ++k) record[k] = decode(&bytes[(r * recordLength + k) * 8]);
        out.push_back(std::move(record));
    }
    return true;
}

bool replaceDoubleRecords(const std::vector<std::vector<double>>& records, const std::string& path) {
    const std::string part = path + ".part";
    {
        std::ofstream file(part, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        for (const std::vector<double>& record : records)
            if (!writeRaw(file, record.data(), static_cast<long long>(record.size()))) return false;
    }
    std::error_code failed;
    // The error_code overload reports failure without throwing.
    std::filesystem::rename(part, path, failed);
    return !failed;
}

}  // namespace Corrobane
