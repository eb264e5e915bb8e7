// Edits a person makes to a game's listing, on its lines: the four of the
// changes tests (an instruction changed, a line inserted, the game renamed,
// a pixel of screen 2 changed) on a small game with branches across them.
#pragma once

#include <cctype>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "io/text_format.h"
#include "io/text_lines.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/table_rows.h"

namespace tessaly {

using ListingLines = std::vector<std::string>;

namespace test {

// BZ +3 (to word 3), ADD r1,r2, ADD r0,r1, ADD r0,r0, BR -4 (to word 0), ADD r1,r2; five 4 x 3 screens.
inline Bytes ChangesBaseGame() {
    GameSpec g = ComparedGameSpec();
    g.code = {0x4003, 0x8012, 0x8001, 0x8000, 0x0FFC, 0x8012};
    return BuildGame(g);
}
inline constexpr std::uint64_t kChangedScreen2 = 0xA0 + 12 + 10 + kIconSize + 24;  // code, graphics, icon, screen 1

inline ListingLines SplitLines(const std::string& text) {
    ListingLines lines;
    ForEachLine(text, [&](std::string_view line, std::size_t) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}

inline std::string JoinLines(const ListingLines& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

inline std::size_t WordLine(const ListingLines& lines, unsigned word) {
    const std::string mark = Format("=%04X] ", word);
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(mark) != std::string::npos) return i;
    throw std::logic_error("no line of word " + Hex4(word));
}

inline void Replace(std::string& line, const std::string& was, const std::string& now) {
    const std::size_t at = line.find(was);
    if (at == std::string::npos) throw std::logic_error("no \"" + was + "\" in " + line);
    line.replace(at, was.size(), now);
}

// Writes the byte's two hex digits on the data line that holds it.
inline void SetByte(ListingLines& lines, std::uint64_t offset, const std::string& digits) {
    for (std::string& line : lines) {
        if (line.find("DATA]") == std::string::npos) continue;
        const std::uint64_t from = std::stoull(line.substr(0, 8));
        const std::size_t at = line.find("&H") + 2;
        std::size_t end = at;
        while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) ++end;
        if (offset >= from && offset < from + (end - at) / 2) {
            line.replace(at + 2 * (offset - from), 2, digits);
            return;
        }
    }
    throw std::logic_error("no data line holds the byte");
}

inline void ChangeInstruction(ListingLines& l) { Replace(l[WordLine(l, 1)], "ADD     r1,r2", "ADD     r3,r3"); }
inline void InsertLine(ListingLines& l) { l.insert(l.begin() + WordLine(l, 3) + 1, "        ADD     r2,r3"); }
inline void RenameGame(ListingLines& l) {
    for (std::string& line : l)
        if (line.find("PROGRAMM-NAME") != std::string::npos) Replace(line, "&H44494646", "&H44415441");  // DATA
}
inline void ChangePixel(ListingLines& l) { SetByte(l, kChangedScreen2 + 2 * 5, "AB"); }  // pixel (1, 1)

}  // namespace test
}  // namespace tessaly
