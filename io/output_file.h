// Writing a generator's output: the whole file or a clear message and a
// non-zero exit, never a silently short file. It goes through the one atomic
// writer, so that a generator that fails leaves no half-written file behind.
#pragma once

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "io/file_io.h"

namespace tessaly::output {

// Prints "program: path: reason" to stderr and returns the exit code to use.
inline int Fail(std::string_view program, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(program.size()), program.data(), path.c_str(),
                 reason.c_str());
    return 1;
}

// Writes bytes (any contiguous container of bytes or chars) as the file at path.
template <typename Container>
int WriteWhole(std::string_view program, const std::string& path, const Container& bytes) {
    std::string error;
    const ByteView view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return WriteFileAtomically(path, view, &error) ? 0 : Fail(program, path, error);
}

// The whole main() of a generator that writes one file named on its command
// line: usage check, building the bytes, writing them, and a message for any
// failure on the way.
template <typename MakeBytes>
int GeneratorMain(const char* program, int argc, char** argv, MakeBytes makeBytes) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.rkp\n", program);
        return 2;
    }
    try {
        return WriteWhole(program, argv[1], makeBytes());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", program, e.what());
        return 1;
    }
}

}  // namespace tessaly::output
