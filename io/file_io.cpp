/*
 * Reads a whole file either by mapping it read-only or by copying it through a 64 KiB stack
 * buffer. It writes a file by handing the caller's producer a write function that fills a
 * temporary file beside the target, then syncing that file and renaming it over the target.
 * ReadWholeFile returns a FileBytes that holds either the mapping, which its destructor releases,
 * or a byte vector; view() hides which of the two it is. WriteFileAtomically passes its single
 * buffer to WriteFileAtomicallyInPieces as one piece. A target that exists and is not a regular
 * file, such as a device, is written in place instead.
 */
#include "io/file_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tessaly {

// Only ReadWholeFile sets mapped, and only after mmap succeeds, so a FileBytes filled by reading
// has nothing to unmap.
FileBytes::~FileBytes() {
    if (mapped) ::munmap(const_cast<std::uint8_t*>(mapped), mappedSize);
}

// On failure errorNumber receives the errno value and nullptr comes back; on success errorNumber
// is not written.
std::unique_ptr<FileBytes> ReadWholeFile(const std::string& path, int& errorNumber) {
    int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        errorNumber = errno;
        return nullptr;
    }
    auto file = std::make_unique<FileBytes>();
    struct stat info;
    // A directory can be opened read-only but not read, so it is refused with EISDIR before either
    // route is tried.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        errorNumber = EISDIR;
        return nullptr;
    }
    if (S_ISREG(info.st_mode) && info.st_size > 0) {
        // PROT_READ with MAP_PRIVATE gives a view that never writes back, and MAP_POPULATE asks
        // for the pages to be faulted in now. The mapping stays valid after the descriptor is
        // closed.
        void* p = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        if (p != MAP_FAILED) {
            file->mapped = static_cast<const std::uint8_t*>(p);
            file->mappedSize = static_cast<std::size_t>(info.st_size);
            ::close(fd);
            return file;
        }
    }
    // Pipes, devices, empty files and whatever cannot be mapped are read.
    if (S_ISREG(info.st_mode)) file->owned.reserve(static_cast<std::size_t>(info.st_size));
    // Reading happens in 64 KiB pieces, appended one after another to owned.
    std::uint8_t buffer[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than reported.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            errorNumber = errno;
            ::close(fd);
            return nullptr;
        }
        // A zero-byte read is end of file, or the writer closing a pipe.
        if (n == 0) break;
        file->owned.insert(file->owned.end(), buffer, buffer + n);
    }
    ::close(fd);
    return file;
}

bool WriteFileAtomicallyInPieces(const std::string& path, const std::function<bool(const WritePiece&)>& produce,
                                 std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // A device or pipe (say /dev/null) is written as it is: renaming over it
    // would replace it with a plain file.
    struct stat info;
    // stat follows links, so a link to a device is also written in place. A path that does not
    // exist yet fails stat and takes the temporary-file route below.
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
        // fclose flushes the stdio buffer, so a write error may first appear here. An error seen
        // by fwrite is reported before the close error.
        bool closed = std::fclose(f) == 0;
        if (writeError != 0 || !closed) return fail(std::strerror(writeError != 0 ? writeError : errno));
        return produced ? true : fail("stopped before the end");
    }
    // Through a symbolic link, the file it names is replaced, not the link.
    std::string target = path;
    // realpath resolves every link along the path. When it fails, a single link is read by hand,
    // and a relative link target is joined to the link's directory: dir/a pointing at b gives
    // dir/b.
    if (char* resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    } else if (::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
        char link[4096];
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
    // mkstemp replaces the six X characters in place with a unique suffix and creates the file
    // exclusively, which is why temp must stay writable.
    int fd = mkstemp(temp.data());
    if (fd < 0) return fail(std::strerror(errno));
    int writeError = 0;
    bool produced = produce([&](ByteView piece) {
        const std::uint8_t* data = piece.data();
        std::size_t left = piece.size();
        while (left > 0) {
            // write may accept fewer bytes than asked, so the loop advances data and writes the
            // rest of the piece.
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
    // Either a write error or the producer giving up discards the partial temporary file, so the
    // target keeps its old contents.
    if (writeError != 0 || !produced) {
        ::close(fd);
        ::unlink(temp.c_str());
        return fail(writeError != 0 ? std::strerror(writeError) : "stopped before the end");
    }
    // mkstemp creates the file private to the user; give it the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    // Data is flushed to disk before the rename, so the new name cannot come to point at bytes
    // that were never written.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    // On one file system, rename swaps the target for the new file in a single step. If it fails,
    // the temporary file is removed and the target is untouched.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    return true;
}

// The whole buffer is the only piece, and the producer returns whatever write returned for it.
bool WriteFileAtomically(const std::string& path, ByteView bytes, std::string* error) {
    return WriteFileAtomicallyInPieces(
        path, [&](const WritePiece& write) { return write(bytes); }, error);
}

}  // namespace tessaly
