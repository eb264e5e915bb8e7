/*
 * Writes a file so that it ends up holding either its old contents or the complete new ones: bytes
 * go to a temporary file beside the target, which is flushed, given the usual mode and renamed
 * over it. The bytes come from a producer that is handed a write function and may call it any
 * number of times; a failed write or a producer returning false abandons the write and removes the
 * temporary file. An existing path that is no regular file is written in place instead.
 * CompileAndWrite saves a compiled image this way and adds the outcome to the compile messages.
 */
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <functional>
#include <string>
#include <unistd.h>

#include "asm/assembler.h"

namespace tessaly {

bool WriteFileAtomicallyInPieces(const std::string& path, const std::function<bool(const WritePiece&)>& produce,
                                 std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // A device or pipe (say /dev/null) is written as it is: renaming over it
    // would replace it with a plain file.
    struct stat info;
    // When stat fails, e.g. because the path does not exist yet, the code falls through to the
    // temporary-file path.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) return fail("is a directory");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f) return fail(std::strerror(errno));
        int writeError = 0;
        bool produced = produce([&](ByteView piece) {
            if (std::fwrite(piece.data(), 1, piece.size(), f) == piece.size()) return true;
            writeError = errno;
            return false;
        });
        bool closed = std::fclose(f) == 0;
        // A write error is reported in preference to a close error; errno from fclose is used only
        // when no write failed.
        if (writeError != 0 || !closed) return fail(std::strerror(writeError != 0 ? writeError : errno));
        // The producer returned false without any write error.
        return produced ? true : fail("stopped before the end");
    }
    // Through a symbolic link, the file it names is replaced, not the link.
    std::string target = path;
    // realpath fails for a link whose target does not exist; then one level of the link is read so
    // that the new file is created where it points.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    } else if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char link[4096];
        // One byte is kept free and only n bytes are used, since readlink does not end the text
        // with a null; a relative target is taken from the link's own directory.
        ssize_t n = ::readlink(path.c_str(), link, sizeof link - 1);
        if (n > 0) {
            target.assign(link, static_cast<std::size_t>(n));
            std::size_t slash = path.rfind('/');
            if (target[0] != '/' && slash != std::string::npos) target = path.substr(0, slash + 1) + target;
        }
    }
    // The temporary file sits beside the target so that the rename cannot
    // cross file systems.
    std::string temp = target + ".XXXXXX";
    // mkstemp fills in the six X characters in place and creates and opens a new file, so an
    // existing file is never reused.
    int fd = mkstemp(temp.data());
    if (fd < 0) return fail(std::strerror(errno));
    int writeError = 0;
    bool produced = produce([&](ByteView piece) {
        const std::uint8_t* data = piece.data();
        std::size_t left = piece.size();
        // Short writes are continued and EINTR is retried, so a piece counts as written only when
        // every byte has gone out.
        while (left > 0) {
            ssize_t n = ::write(fd, data, left);
            if (n < 0) {
                if (errno == EINTR) continue;
                writeError = errno;
                return false;
            }
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        return true;
    });
    if (writeError != 0 || !produced) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(writeError != 0 ? std::strerror(writeError) : "stopped before the end");
    }
    // mkstemp creates the file private to the user; give it the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // fsync comes before the rename so that the name never points at contents not yet on disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    return true;
}

bool WriteFileAtomically(const std::string& path, ByteView bytes, std::string* error) {
    return WriteFileAtomicallyInPieces(path, [&](const WritePiece& write) { return write(bytes); }, error);
}

std::vector<std::string> CompileAndWrite(std::string_view sourceText, const std::string& outputPath) {
    CompileResult result = CompileSource(sourceText);
    if (!result.success) return result.messages;
    // Either the success line or the not-saved line is added to the compile messages through
    // InsertSorted.
    if (WriteFileAtomically(outputPath, result.image)) InsertSorted(result.messages, std::string(kCompileSuccessMessage));
    else InsertSorted(result.messages, "Fehler: " + outputPath + " konnte nicht gespeichert werden -> ABBRUCH");
    return result.messages;
}

}  // namespace tessaly
