/*
 * Writes new byte values into the hex digits of a listing's data lines without changing any line's
 * length or any other text. RewriteDataDigits walks the lines from a start point and places each
 * line's bytes by the per-line counts compile produced, not by the offsets printed on the lines.
 * It gathers every touched line, rewritten, into one ListingEdit. ApplyListingEdit and
 * ApplyListingEdits then splice such edits into the text, and DataDigits decides whether a line's
 * digits can be rewritten one pair per byte.
 */
#include "asm/data_lines.h"

#include <algorithm>

#include "asm/assembler.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "io/text_lines.h"
#include "rkp/listing_columns.h"

namespace tessaly {
namespace {

constexpr std::string_view kDataMark = "DATA]";

// Where the hex digits of a data line begin and how many bytes they make: the
// digits after the first "&H", up to the blanks at the end. Only a line whose
// digits are all the bytes compile reads from it can be rewritten digit by digit.
bool DataDigits(std::string_view line, std::size_t& first, std::uint64_t& count) {
    // The length test comes first, so a line too short to hold the mark in its kind column is
    // refused before that field is read.
    if (line.size() < kKindColumn.at + kDataMark.size() || ListingField(line, kKindColumn) != kDataMark) return false;
    const std::size_t amp = line.find("&H");
    if (amp == std::string_view::npos) return false;
    first = amp + 2;
    std::size_t end = first;
    while (end < line.size() && IsHexDigit(line[end])) ++end;
    std::size_t rest = end;
    while (rest < line.size() && line[rest] == ' ') ++rest;
    // Only blanks may follow the digits. An odd digit count is refused because compile makes the
    // last byte from a single digit, which a pair cannot rewrite. Example: "&H0A1B  " sets first
    // to the digit 0 and count to 2.
    if (rest != line.size() || (end - first) % 2 != 0) return false;
    count = (end - first) / 2;
    return true;
}

}  // namespace

bool RewriteDataDigits(std::string_view listing, std::span<const std::uint32_t> lineBytes, std::uint64_t offset,
                       ByteView bytes, ListingEdit& edit, std::string& error, DataLineStart from) {
    const std::uint64_t end = offset + bytes.size();
    if (bytes.empty()) {
        error = "no bytes to write";
        return false;
    }
    // A walk that starts past the range's first byte could never find it, so it falls back to the
    // listing's first line.
    if (from.offset > offset) from = {};
    std::uint64_t lineOffset = from.offset;  // where the source map places the line's first byte
    std::size_t at = from.at;                // where the line starts in the listing
    bool started = false;
    // lineOffset is the file offset of the current line's first byte. The loop ends once that
    // offset reaches the range's end, so lines after the last touched one are not part of the
    // edit.
    for (std::size_t line = from.line; line < lineBytes.size() && lineOffset < end; ++line) {
        const LineSpan span = LineFrom(listing, at);
        const std::size_t next = span.Last() ? listing.size() : span.next;
        const std::uint64_t count = lineBytes[line];
        // Only lines that add bytes and reach into the range are rewritten. Such a line must give
        // exactly as many digit pairs as compile took from it, or the digit positions would not
        // match the bytes.
        if (lineOffset + count > offset && count > 0) {
            const std::string_view text = listing.substr(span.begin, span.end - span.begin);
            std::size_t digits = 0;
            std::uint64_t digitBytes = 0;
            if (!IsDataLine(text) || !DataDigits(text, digits, digitBytes) || digitBytes != count) {
                error = "the listing holds byte " + HexOffsetText(std::max(offset, lineOffset)) + " on line " +
                        std::to_string(line + 1) + ", which is " +
                        (IsDataLine(text) ? "no plain run of hex digits" : "no data line");
                return false;
            }
            if (!started) {
                started = true;
                edit.firstLine = line;
                edit.begin = at;
                edit.text.clear();
            }
            std::string rewritten(listing.substr(at, next - at));
            // Example: offset 10 with three bytes, over lines of 8, 0, 4 and 4 bytes. The 4-byte
            // line at offset 8 takes i = 2 and 3 (bytes 0 and 1) and the next line takes i = 0
            // (byte 2). The empty line is skipped because no touched line has started the edit
            // yet.
            for (std::uint64_t i = offset > lineOffset ? offset - lineOffset : 0; i < count && lineOffset + i < end;
                 ++i) {
                const std::uint8_t b = bytes[lineOffset + i - offset];
                rewritten[digits + 2 * i] = HexDigit(b >> 4);
                rewritten[digits + 2 * i + 1] = HexDigit(b);
            }
            edit.text += rewritten;
        } else if (started) {
            edit.text.append(listing.substr(at, next - at));  // a line without bytes between two that hold some
        }
        // begin and firstLine stay at the first touched line; end and lineCount follow each line
        // passed after it.
        if (started) {
            edit.lineCount = line + 1 - edit.firstLine;
            edit.end = next;
        }
        lineOffset += count;
        at = next;
    }
    // The lines ran out before the range's last byte was placed.
    if (lineOffset < end) {
        error = "the listing holds byte " + HexOffsetText(std::max(offset, lineOffset)) +
                " on no line: the listing ends at " + HexOffsetText(lineOffset);
        return false;
    }
    return true;
}

std::string ApplyListingEdit(std::string_view listing, const ListingEdit& edit) {
    std::string result;
    result.reserve(listing.size() - (edit.end - edit.begin) + edit.text.size());
    result.append(listing.substr(0, edit.begin));
    result.append(edit.text);
    result.append(listing.substr(edit.end));
    return result;
}

std::string ApplyListingEdits(std::string_view listing, const std::vector<ListingEdit>& edits) {
    std::string result;
    std::size_t size = listing.size();
    for (const ListingEdit& e : edits) size = size - (e.end - e.begin) + e.text.size();
    result.reserve(size);
    std::size_t copied = 0;
    // Edits must be in text order and must not overlap: each one copies the untouched text from
    // the previous edit's end up to its own begin.
    for (const ListingEdit& e : edits) {
        result.append(listing.substr(copied, e.begin - copied));
        result.append(e.text);
        copied = e.end;
    }
    result.append(listing.substr(copied));
    return result;
}

}  // namespace tessaly
