// Comparing whole files, images and texts so that a failure says where they
// part: the first differing offset, what part of the game it lies in (header
// field, code word, icon row, segment...) and a few bytes either side, instead
// of the first bytes of two long vectors that differ much later.
//
//   ExpectSameBytes(original, rebuilt);   // games, PNGs, any bytes
//   ExpectSameText(expected, listing);    // texts: line and column
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "rkp/rkp_format.h"

namespace tessaly::test {

inline std::string HexOffset(std::size_t offset) {
    char text[32];
    std::snprintf(text, sizeof text, "%06zXh", offset);
    return text;
}

// What part of a game the byte at offset belongs to, read from the game's own
// header: a header field by its label, a code word by its address, an icon row
// and pixel, or the block a pointer starts. Files without the signature are
// described by offset alone.
inline std::string GameRegion(ByteView game, std::size_t offset) {
    if (!HasRkpSignature(game) || game.size() < kHeaderSize) return "not a game file";
    if (offset >= game.size()) return "past the end of the expected file";
    if (offset < kHeaderSize) {
        for (const HeaderField& f : HeaderFields()) {
            if (offset < f.offset || offset >= f.offset + f.width) continue;
            std::string_view label = f.label.substr(0, f.label.find_last_not_of(' ') + 1);
            return "header field " + std::string(label) + ", byte " + std::to_string(offset - f.offset) + " of " +
                   std::to_string(f.width);
        }
    }
    const SegmentPointers p = ReadSegmentPointers(game);
    const std::uint32_t dataOffset = p.entry[kPointerDataOffset];
    if (offset < dataOffset) {
        char text[64];
        const std::size_t word = (offset - kHeaderSize) / 2;
        std::snprintf(text, sizeof text, "code word %04zX, %s byte", word,
                      (offset - kHeaderSize) % 2 == 0 ? "high" : "low");
        return text;
    }
    // The block that starts last at or before the offset holds it.
    struct Block {
        std::uint32_t start;
        std::string name;
    };
    std::vector<Block> blocks = {{dataOffset, "graphics after the code"}};
    if (p.entry[kPointerIcon] != 0) blocks.push_back({p.entry[kPointerIcon], "icon"});
    for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k)
        if (p.entry[k] != 0) blocks.push_back({p.entry[k], "DATA-SEG " + std::to_string(k - kPointerFirstSegment + 1)});
    if (p.entry[kPointerRock] != 0) blocks.push_back({p.entry[kPointerRock], "the closing ROCK"});
    const Block* holder = nullptr;
    for (const Block& b : blocks)
        if (b.start <= offset && (holder == nullptr || b.start >= holder->start)) holder = &b;
    if (holder == nullptr) return "between blocks";
    const std::size_t into = offset - holder->start;
    if (holder->name == "icon" && into < kIconSize)
        return "icon row " + std::to_string(into / kIconRowSize) + ", pixel " + std::to_string(into % kIconRowSize / 2);
    return holder->name + ", byte " + std::to_string(into);
}

// Up to `each` bytes either side of offset, the byte at offset in brackets.
inline std::string BytesAround(ByteView bytes, std::size_t offset, std::size_t each = 6) {
    const std::size_t from = offset > each ? offset - each : 0;
    const std::size_t to = std::min(bytes.size(), offset + each + 1);
    std::string text = from > 0 ? "... " : "";
    for (std::size_t i = from; i < to; ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, i == offset ? "[%02X] " : "%02X ", bytes[i]);
        text += hex;
    }
    if (offset >= bytes.size()) text += "[end]";
    if (to < bytes.size()) text += "...";
    return text;
}

// The whole failure text, or "" when the two are the same.
inline std::string DescribeByteDifference(ByteView expected, ByteView actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.begin() + common, actual.begin()).first - expected.begin());
    if (at == common && expected.size() == actual.size()) return "";
    std::string text = "first difference at offset " + HexOffset(at) + " (" + std::to_string(at) + "), in " +
                       GameRegion(expected, at) + "\n";
    text += "  expected (" + std::to_string(expected.size()) + " bytes): " + BytesAround(expected, at) + "\n";
    text += "  actual   (" + std::to_string(actual.size()) + " bytes): " + BytesAround(actual, at);
    return text;
}

inline void ExpectSameBytes(ByteView expected, ByteView actual,
                            std::source_location where = std::source_location::current()) {
    const std::string difference = DescribeByteDifference(expected, actual);
    if (!difference.empty()) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << difference;
}

inline void ExpectSameBytes(std::string_view expected, std::string_view actual,
                            std::source_location where = std::source_location::current()) {
    const auto* e = reinterpret_cast<const std::uint8_t*>(expected.data());
    const auto* a = reinterpret_cast<const std::uint8_t*>(actual.data());
    ExpectSameBytes(ByteView(e, expected.size()), ByteView(a, actual.size()), where);
}

// Texts part at a line and column; both lines are shown whole, with their line ends made visible.
inline std::string DescribeTextDifference(std::string_view expected, std::string_view actual) {
    const std::size_t common = std::min(expected.size(), actual.size());
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.begin() + common, actual.begin()).first - expected.begin());
    if (at == common && expected.size() == actual.size()) return "";
    const std::size_t lineStart = at == 0 ? 0 : expected.rfind('\n', at - 1) + 1;  // npos + 1 is 0
    const std::size_t line = static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + at, '\n')) + 1;
    auto lineOf = [lineStart](std::string_view text) {
        std::string_view rest = text.substr(std::min(lineStart, text.size()));
        std::string shown(rest.substr(0, rest.find('\n')));
        std::string visible;
        for (char c : shown) visible += c == '\r' ? std::string("\\r") : std::string(1, c);
        if (rest.find('\n') == std::string_view::npos) visible += "<end of text>";
        return visible;
    };
    return "first difference at line " + std::to_string(line) + ", column " + std::to_string(at - lineStart + 1) +
           " (offset " + std::to_string(at) + ")\n  expected: " + lineOf(expected) + "\n  actual:   " + lineOf(actual);
}

inline void ExpectSameText(std::string_view expected, std::string_view actual,
                           std::source_location where = std::source_location::current()) {
    const std::string difference = DescribeTextDifference(expected, actual);
    if (!difference.empty()) ADD_FAILURE_AT(where.file_name(), static_cast<int>(where.line())) << difference;
}

}  // namespace tessaly::test
