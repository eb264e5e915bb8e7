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

#include "rkp/game_map.h"
#include "rkp/rkp_format.h"

namespace tessaly::test {

inline std::string HexOffset(std::size_t offset) {
    char text[32];
    std::snprintf(text, sizeof text, "%06zXh", offset);
    return text;
}

// What part of a game the byte at offset belongs to, in the game map's
// words: a header field by its label, a code word by its address, a row and
// pixel of the icon or a screen image, or a region and the byte in it. Files
// without the signature are described by offset alone.
inline std::string WhereInGame(ByteView game, std::size_t offset) {
    if (!HasRkpSignature(game) || game.size() < kHeaderSize) return "not a game file";
    if (offset >= game.size()) return "past the end of the expected file";
    const GameMap map = MapGame(game);
    const MapRegion r = *RegionAt(map, offset);
    const std::size_t into = offset - r.offset;
    char text[96];
    switch (r.kind) {
        case RegionKind::Header:
            for (const HeaderField& f : HeaderFields())
                if (offset >= f.offset && offset < f.offset + f.width)
                    return "header field " + std::string(HeaderFieldName(f)) + ", byte " +
                           std::to_string(offset - f.offset) + " of " + std::to_string(f.width);
            break;
        case RegionKind::Code:
            std::snprintf(text, sizeof text, "code word %04zX, %s byte", into / 2, into % 2 == 0 ? "high" : "low");
            return text;
        case RegionKind::Icon:
        case RegionKind::ScreenImage: {
            const std::size_t row = r.kind == RegionKind::Icon ? kIconRowSize : 2u * map.screenWidth;
            return RegionName(r) + " row " + std::to_string(into / row) + ", pixel " + std::to_string(into % row / 2);
        }
        default: break;
    }
    return RegionName(r) + ", byte " + std::to_string(into);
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
                       WhereInGame(expected, at) + "\n";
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
