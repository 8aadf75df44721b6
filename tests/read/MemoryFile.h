// A file in memory for the reader linked into the test program, which takes its file calls
// from MemoryFileCalls.cpp instead of the system: the record's file handle is the address of a
// MemoryFile. One seek or read can be made to fail, picked by where it goes, as a disk that
// fails at one place does.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace tgatest {

struct MemoryFile {
    enum class Call { kSeek, kRead };
    struct Failure {
        Call call;
        uint32_t at;   // where the seek moves to, or where the read begins
        int16_t code;  // what the failed call reports
    };

    explicit MemoryFile(std::vector<uint8_t> contents) : bytes(std::move(contents)) {}
    intptr_t handle() { return reinterpret_cast<intptr_t>(this); }

    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    std::vector<Failure> failures;  // each fails the first call that matches it
    int failed = 0;                 // calls that failed so far
};

}  // namespace tgatest
