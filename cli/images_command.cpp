#include "cli/images_command.h"

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "rkp/preview.h"
#include "rkp/rkp_format.h"

namespace tessaly {

namespace {

// Pixels whose bytes lie past the end of the file.
constexpr Rgb kMissingPixel{0, 0, 0};

// Larger images are cut where the file ends (see RunImagesCommand).
constexpr std::uint64_t kLargestUncutImage = 16u << 20;

void Report(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "rkptool: %s: %s\n", path.c_str(), reason.c_str());
}

// Where the rows of one image come from.
struct RowSource {
    ByteView file;
    std::uint64_t offset;  // first byte of row 0
    int width;
    int height;
    std::uint64_t missing = 0;
};

struct PngError {
    char message[256];
};

void OnPngError(png_structp png, png_const_charp message) {
    auto* error = static_cast<PngError*>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Only plain data lives in this frame, so that libpng's longjmp on an error
// skips no destructor. rowBuffer holds width × 3 bytes.
bool WritePngRows(std::FILE* out, RowSource* source, std::uint8_t* rowBuffer, Rgb* decoded, PngError* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(error->message, sizeof error->message, "cannot start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(source->width), static_cast<png_uint_32>(source->height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const std::uint64_t rowBytes = 2 * static_cast<std::uint64_t>(source->width);
    for (int y = 0; y < source->height; ++y) {
        source->missing += DecodePixelRow(source->file, source->offset + static_cast<std::uint64_t>(y) * rowBytes,
                                          source->width, kMissingPixel,
                                          std::span<Rgb>(decoded, static_cast<std::size_t>(source->width)));
        std::memcpy(rowBuffer, decoded, static_cast<std::size_t>(source->width) * sizeof(Rgb));
        png_write_row(png, rowBuffer);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Encodes one image into a temporary file beside its target and renames it
// over the target once complete.
bool WritePng(const std::filesystem::path& target, RowSource& source) {
    static_assert(sizeof(Rgb) == 3, "rows are copied as packed 8-bit RGB");
    std::string temp = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        Report(target.string(), std::strerror(errno));
        return false;
    }
    // Like any new file, not just readable by its owner as temporary files are.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    std::FILE* out = fdopen(fd, "wb");
    if (!out) {
        Report(target.string(), std::strerror(errno));
        close(fd);
        std::remove(temp.c_str());
        return false;
    }
    std::vector<Rgb> decoded(static_cast<std::size_t>(source.width));
    std::vector<std::uint8_t> row(static_cast<std::size_t>(source.width) * 3);
    PngError error{};
    bool ok = WritePngRows(out, &source, row.data(), decoded.data(), &error);
    const bool flushed = std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    const int flushError = errno;
    const bool closed = std::fclose(out) == 0;
    if (!ok || !flushed || !closed) {
        Report(target.string(), ok ? std::strerror(flushError) : error.message);
        std::remove(temp.c_str());
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) {
        Report(target.string(), ec.message());
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

void NoteMissing(const std::string& gamePath, const std::string& what, std::uint64_t missing) {
    if (missing == 0) return;
    Report(gamePath, what + " reaches past the end of the file: " + std::to_string(missing) +
                         " missing pixels are written black");
}

}  // namespace

int RunImagesCommand(const std::string& gamePath, const std::string& outDir) {
    std::error_code ec;
    if (std::filesystem::is_directory(gamePath, ec)) {
        Report(gamePath, "is a directory");
        return 1;
    }
    std::ifstream in(gamePath, std::ios::binary);
    if (!in) {
        Report(gamePath, std::strerror(errno));
        return 1;
    }
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        Report(gamePath, "read error");
        return 1;
    }
    if (!HasRkpSignature(file)) {
        Report(gamePath, "not a game file (the first five bytes are not 52 4B 00 00 56)");
        return 1;
    }
    std::filesystem::create_directories(outDir, ec);
    if (ec || !std::filesystem::is_directory(outDir)) {
        Report(outDir, ec ? ec.message() : "not a directory");
        return 1;
    }
    const std::filesystem::path dir(outDir);

    const std::uint32_t iconOffset = ReadSegmentPointers(file).entry[kPointerIcon];
    if (iconOffset == 0) {
        Report(gamePath, "the game has no icon (ICON-ADRESSE is 0): icon.png not written");
    } else {
        RowSource icon{file, iconOffset, kIconSide, kIconSide};
        if (!WritePng(dir / "icon.png", icon)) return 1;
        NoteMissing(gamePath, "the icon", icon.missing);
    }

    const std::uint16_t width = ScreenWidth(file);
    const std::uint16_t height = ScreenHeight(file);
    const std::uint32_t first = ReadSegmentPointers(file).entry[kPointerFirstSegment];
    if (width == 0 || height == 0) {
        Report(gamePath, "the screen size is " + std::to_string(width) + " x " + std::to_string(height) +
                             ": no screen images written");
        return 0;
    }
    for (int i = 1; i <= kScreenImageCount; ++i) {
        const std::string name = "screen" + std::to_string(i) + ".png";
        const std::uint64_t offset = ScreenImageOffset(width, height, first, i);
        if (offset >= file.size()) {
            Report(gamePath, "screen image " + std::to_string(i) + " lies past the end of the file: " + name +
                                 " and later ones not written");
            break;
        }
        // A header can claim a screen of up to 65535 x 65535 pixels; an image that
        // large which runs far past the end of the file is cut to the rows that
        // hold bytes of it, so that a damaged game cannot make a huge PNG.
        int rows = height;
        const std::uint64_t rowBytes = 2 * static_cast<std::uint64_t>(width);
        const std::uint64_t rowsWithData = (file.size() - offset + rowBytes - 1) / rowBytes;
        if (static_cast<std::uint64_t>(width) * height > kLargestUncutImage && rowsWithData < static_cast<std::uint64_t>(rows)) {
            rows = static_cast<int>(rowsWithData);
            Report(gamePath, "screen image " + std::to_string(i) + " (" + std::to_string(width) + " x " +
                                 std::to_string(height) + ") runs far past the end of the file: " + name +
                                 " is cut to its first " + std::to_string(rows) + " rows");
        }
        RowSource screen{file, offset, width, rows};
        if (!WritePng(dir / name, screen)) return 1;
        NoteMissing(gamePath, "screen image " + std::to_string(i), screen.missing);
    }
    return 0;
}

}  // namespace tessaly
