#include "editor/listing_edit.h"

#include <cstdio>

#include "io/hex_digits.h"
#include "rkp/listing_columns.h"
#include "io/text_format.h"

namespace tessaly {
namespace {

constexpr std::size_t kOffsetDigits = kDecimalOffsetColumn.width;
constexpr std::string_view kDataMark = "DATA]";

// The line's offset column, or false when it is not eight decimal digits.
bool LineOffset(std::string_view line, std::uint64_t& offset) {
    if (line.size() < kOffsetDigits) return false;
    offset = 0;
    for (std::size_t i = 0; i < kOffsetDigits; ++i) {
        const char c = line[i];
        if (c < '0' || c > '9') return false;
        offset = offset * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

// Where the hex digits of a data line begin and how many bytes it holds:
// the digits after the first "&H", up to the blanks at the end.
bool DataDigits(std::string_view line, std::size_t& first, std::uint64_t& count) {
    if (line.size() < kKindColumn.at + kDataMark.size() || ListingField(line, kKindColumn) != kDataMark) return false;
    const std::size_t amp = line.find("&H");
    if (amp == std::string_view::npos) return false;
    first = amp + 2;
    std::size_t end = first;
    while (end < line.size() && line[end] != ' ' && line[end] != '\r') ++end;
    if ((end - first) % 2 != 0) return false;
    count = (end - first) / 2;
    return true;
}

}  // namespace

bool RewriteDataLines(std::string_view listing, std::uint64_t offset, ByteView bytes, ListingEdit& edit,
                      std::string& error) {
    const std::uint64_t end = offset + bytes.size();
    std::uint64_t next = offset;  // the first byte not yet placed on a line
    std::size_t lineNumber = 0;
    std::size_t editBegin = std::string_view::npos;
    std::size_t editEnd = 0;
    std::size_t at = 0;
    while (at < listing.size() && next < end) {
        std::size_t lineEnd = listing.find('\n', at);
        lineEnd = lineEnd == std::string_view::npos ? listing.size() : lineEnd + 1;
        const std::string_view line = listing.substr(at, lineEnd - at);
        std::uint64_t lineOffset = 0;
        std::size_t digits = 0;
        std::uint64_t count = 0;
        if (LineOffset(line, lineOffset) && lineOffset <= next && DataDigits(line, digits, count) &&
            lineOffset + count > next) {
            if (editBegin == std::string_view::npos) {
                editBegin = at;
                edit.firstLine = lineNumber;
                edit.text.clear();
            } else if (lineOffset != next) {
                break;  // the previous line does not end where this one begins
            }
            std::string rewritten(line);
            for (std::uint64_t i = next - lineOffset; i < count && next < end; ++i, ++next) {
                const std::uint8_t b = bytes[next - offset];
                rewritten[digits + 2 * i] = HexDigit(b >> 4);
                rewritten[digits + 2 * i + 1] = HexDigit(b);
            }
            edit.text += rewritten;
            editEnd = lineNumber + 1;
        } else if (editBegin != std::string_view::npos) {
            break;  // a line that holds none of the bytes between two that do
        }
        at = lineEnd;
        ++lineNumber;
    }
    if (next < end || bytes.empty()) {
        error = bytes.empty()
                    ? "no bytes to write"
                    : "the listing holds byte " + HexOffsetText(next) + " on no data line in the order of the file";
        return false;
    }
    edit.lineCount = editEnd - edit.firstLine;
    return true;
}

}  // namespace tessaly
