#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "asm/assembler.h"

namespace tessaly {

bool WriteFileAtomically(const std::string& path, ByteView bytes, std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = what;
        return false;
    };
    // The temporary file sits beside the target so that the rename cannot
    // cross file systems.
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return fail(std::strerror(errno));
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return fail(why);
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    // mkstemp creates the file private to the user; give it the usual mode.
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return fail(why);
    }
    return true;
}

std::vector<std::string> CompileAndWrite(std::string_view sourceText, const std::string& outputPath) {
    CompileResult result = CompileSource(sourceText);
    if (!result.success) return result.messages;
    if (WriteFileAtomically(outputPath, result.image)) InsertSorted(result.messages, std::string(kCompileSuccessMessage));
    else InsertSorted(result.messages, "Fehler: " + outputPath + " konnte nicht gespeichert werden -> ABBRUCH");
    return result.messages;
}

}  // namespace tessaly
