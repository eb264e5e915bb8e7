// Whole files in and out: one reader, which maps a file where it can so that
// a large game costs no copy, and one writer, which never leaves a
// half-written file behind. Every front reads and writes through these.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "io/bytes.h"

namespace tessaly {

// A file's bytes, mapped from the file where possible, else read into memory.
struct FileBytes {
    const std::uint8_t* mapped = nullptr;
    std::size_t mappedSize = 0;
    Bytes owned;

    FileBytes() = default;
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    ~FileBytes();
    ByteView view() const { return mapped ? ByteView(mapped, mappedSize) : ByteView(owned); }
};

// The whole file, or nullptr with the errno value of the failure (EISDIR for
// a folder); each front words the failure its own way. Pipes and devices are
// read to their end.
std::unique_ptr<FileBytes> ReadWholeFile(const std::string& path, int& errorNumber);

// Writes bytes to a temporary file beside path and renames it over path, so
// that a failure never leaves a half-written file. Returns false and fills
// error on failure; the old file is then unchanged.
bool WriteFileAtomically(const std::string& path, ByteView bytes, std::string* error = nullptr);

// Takes one piece of a file being written; false when it could not be written.
using WritePiece = std::function<bool(ByteView piece)>;

// As WriteFileAtomically, for a file too large to hold: produce hands the
// bytes to its write function piece by piece, and returns false (after a
// failed write, or to give up) to leave the old file as it was.
bool WriteFileAtomicallyInPieces(const std::string& path, const std::function<bool(const WritePiece&)>& produce,
                                 std::string* error = nullptr);

}  // namespace tessaly
