// Writing a generator's output: the whole file or a clear message and a
// non-zero exit, never a silently short file.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <string>
#include <string_view>

namespace tessaly::output {

// Prints "program: path: reason" to stderr and returns the exit code to use.
inline int Fail(std::string_view program, const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "%.*s: %s: %s\n", static_cast<int>(program.size()), program.data(), path.c_str(),
                 reason.c_str());
    return 1;
}

// Streams text or bytes into a file and reports any failure at the end.
struct OutputFile {
    std::string path;
    std::ofstream stream;
};

inline bool Open(OutputFile& f, const std::string& path) {
    f.path = path;
    errno = 0;
    f.stream.open(path, std::ios::binary | std::ios::trunc);
    return f.stream.is_open();
}

inline void Write(OutputFile& f, std::string_view data) {
    f.stream.write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Closes the file; returns 0, or the exit code after printing why it failed.
inline int Finish(std::string_view program, OutputFile& f) {
    f.stream.flush();
    const bool ok = static_cast<bool>(f.stream);
    const int err = errno;
    f.stream.close();
    if (!ok || f.stream.fail()) return Fail(program, f.path, err ? std::strerror(err) : "write failed");
    return 0;
}

template <typename Container>
int WriteWhole(std::string_view program, const std::string& path, const Container& bytes) {
    OutputFile f;
    if (!Open(f, path)) return Fail(program, path, errno ? std::strerror(errno) : "cannot create the file");
    Write(f, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return Finish(program, f);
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
