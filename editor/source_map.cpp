#include "editor/source_map.h"

#include <algorithm>
#include <cstdio>

#include "asm/assembler.h"
#include "editor/line_style.h"
#include "io/code_page.h"
#include "io/hex_digits.h"
#include "rkp/rkp_format.h"

namespace tessaly {
namespace {

// All of text is 1 to maxDigits hex digits.
std::optional<std::uint64_t> WholeHex(std::string_view text, std::size_t maxDigits) {
    // Empty text and more than maxDigits digits are refused. With 4 digits the value is at most
    // FFFF and with 8 at most FFFFFFFF, so v cannot overflow.
    if (text.empty() || text.size() > maxDigits) return std::nullopt;
    std::uint64_t v = 0;
    for (char c : text) {
        int d = HexValue(c);
        if (d < 0) return std::nullopt;
        v = v * 16 + static_cast<std::uint64_t>(d);
    }
    return v;
}

std::string Hex4(std::uint32_t v) {
    char buf[8];
    // Only the low 16 bits are printed, as four upper-case digits: 0x1A0 gives "01A0".
    std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
    return buf;
}

// Adds delta to the counts of the line's defined and referenced labels. Key 0 means no label and
// is skipped, and a count that reaches zero is erased, so a key present in a table means at least
// one line.
void Count(SourceMap& map, const LineFacts& f, int delta) {
    auto apply = [delta](std::unordered_map<LabelKey, std::uint32_t>& table, LabelKey key) {
        if (key == 0) return;
        auto& n = table[key];
        n = static_cast<std::uint32_t>(static_cast<std::int64_t>(n) + delta);
        if (n == 0) table.erase(key);
    };
    apply(map.definitions, f.definition);
    apply(map.references, f.reference);
}

bool Defined(const SourceMap& map, LabelKey key) { return map.definitions.count(key) != 0; }

}  // namespace

LabelKey MakeLabelKey(std::string_view upperName) {
    // Bit 40 is a marker, bits 32..39 hold the length (0..4), and up to four bytes sit big-endian
    // in bits 0..31. The marker makes every key nonzero, even for an empty name, so 0 can mean no
    // label. Longer names are cut to four characters: "AB" gives 1<<40 | 2<<32 | 'A'<<24 |
    // 'B'<<16.
    LabelKey key = 1ull << 40 | static_cast<LabelKey>(std::min<std::size_t>(upperName.size(), 4)) << 32;
    for (std::size_t i = 0; i < upperName.size() && i < 4; ++i)
        key |= static_cast<LabelKey>(static_cast<unsigned char>(upperName[i])) << (8 * (3 - i));
    return key;
}

std::string LabelKeyName(LabelKey key) {
    if (key == 0) return {};
    std::string name;
    // The length field decides how many bytes are read back.
    const std::size_t size = static_cast<std::size_t>(key >> 32 & 0xFF);
    for (std::size_t i = 0; i < size; ++i) name.push_back(static_cast<char>(key >> (8 * (3 - i)) & 0xFF));
    return name;
}

LineFacts ReadLineFacts(std::string_view line) {
    LineFacts f;
    if (IsDataLine(line)) {
        f.kind = LineKind::Data;
        // The first "ADR:", letter case ignored, supplies the header offset, read as the hex
        // prefix of the four characters after it.
        for (std::size_t i = 0; i + 4 <= line.size(); ++i) {
            if (UpperAscii(line[i]) == 'A' && UpperAscii(line[i + 1]) == 'D' && UpperAscii(line[i + 2]) == 'R' &&
                line[i + 3] == ':') {
                f.adrField = static_cast<std::uint16_t>(HexPrefixValue(line.substr(i + 4, 4)));
                break;
            }
        }
        // The byte count is half the characters after the first "&H", blanks trimmed, rounded up:
        // "&H0A1B2" gives five characters and three bytes.
        if (std::size_t amp = line.find("&H"); amp != std::string_view::npos)
            f.bytes = static_cast<std::uint32_t>((TrimBlanks(line.substr(amp + 2)).size() + 1) / 2);
        return f;
    }
    const CodeLineReading r = ReadCodeLine(line);
    // A label definition is recorded even when the instruction turns out unrecognised.
    if (r.labelAt != std::string_view::npos) f.definition = MakeLabelKey(r.labelName);
    // Row 0 means no instruction matched, so the line returns with only its label set.
    if (r.match.row == 0) return f;
    // A direct word takes its word from DirectWord and may reference a label. A mnemonic is looked
    // up, and a failed lookup makes the line Invalid and returns before the two-byte count is set.
    if (r.direct) {
        f.kind = LineKind::Word;
        f.word = DirectWord(r);
        if (r.hasReference) f.reference = MakeLabelKey(r.referenceName);
    } else if (auto word = LookUpWord(r.match.row, r.match.mnemonic, r.fields)) {
        f.kind = LineKind::Word;
        f.word = *word;
    } else {
        f.kind = LineKind::Invalid;
        return f;
    }
    f.bytes = 2;
    return f;
}

SourceMap BuildSourceMap(std::string_view text) {
    SourceMap map;
    // Built as one replacement of no lines by all lines, so the counts come from the same path as
    // an edit.
    ReplaceLines(map, 0, 0, SplitLines(text));
    return map;
}

void ReplaceLines(SourceMap& map, std::size_t first, std::size_t removed, const std::vector<std::string_view>& added) {
    // first and removed are clamped to the table, so an edit out of range shrinks to the lines
    // that exist.
    first = std::min(first, map.lines.size());
    removed = std::min(removed, map.lines.size() - first);
    const auto begin = map.lines.begin() + static_cast<std::ptrdiff_t>(first);
    // The old lines' labels are uncounted before they are overwritten; counting them back in at
    // the end keeps every count equal to the number of lines.
    for (auto it = begin; it != begin + static_cast<std::ptrdiff_t>(removed); ++it) Count(map, *it, -1);
    // Overwrite in place as far as the counts agree, so that an edit within
    // lines never moves the rest of the table.
    const std::size_t common = std::min(removed, added.size());
    for (std::size_t i = 0; i < common; ++i) map.lines[first + i] = ReadLineFacts(added[i]);
    if (removed > common) {
        map.lines.erase(begin + static_cast<std::ptrdiff_t>(common), begin + static_cast<std::ptrdiff_t>(removed));
    } else if (added.size() > common) {
        std::vector<LineFacts> more;
        more.reserve(added.size() - common);
        for (std::size_t i = common; i < added.size(); ++i) more.push_back(ReadLineFacts(added[i]));
        map.lines.insert(map.lines.begin() + static_cast<std::ptrdiff_t>(first + common), more.begin(), more.end());
    }
    for (std::size_t i = 0; i < added.size(); ++i) Count(map, map.lines[first + i], +1);
}

std::vector<std::string> UndefinedLabels(const SourceMap& map) {
    std::vector<std::string> names;
    // Only references with no definition are kept, and names of four hex digits are left out
    // because a branch reads them as word addresses.
    for (const auto& [key, count] : map.references) {
        if (Defined(map, key)) continue;
        std::string name = LabelKeyName(key);
        if (!IsFourHexDigits(name)) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool RefersToUndefinedLabel(const SourceMap& map, std::size_t line) {
    if (line >= map.lines.size()) return false;
    const LabelKey key = map.lines[line].reference;
    return key != 0 && !Defined(map, key) && !IsFourHexDigits(LabelKeyName(key));
}

// The offset is the sum of the byte counts before the line, so the cost grows with line. A line
// past the end gives the file's total size.
std::uint64_t LineOffset(const SourceMap& map, std::size_t line) {
    std::uint64_t offset = 0;
    const std::size_t end = std::min(line, map.lines.size());
    for (std::size_t i = 0; i < end; ++i) offset += map.lines[i].bytes;
    return offset;
}

std::int64_t WordAddressAt(std::uint64_t offset) {
    // Word addresses count two-byte words from the end of the header. Offsets inside the header
    // round down: d = -1 gives -1 and d = -3 gives -2.
    const std::int64_t d = static_cast<std::int64_t>(offset) - static_cast<std::int64_t>(kHeaderSize);
    return d >= 0 ? d / 2 : -((-d + 1) / 2);
}

std::optional<std::size_t> DefinitionLine(const SourceMap& map, LabelKey name) {
    // The count table answers absence without a scan; the scan then returns the first line that
    // defines the name.
    if (name == 0 || !Defined(map, name)) return std::nullopt;
    for (std::size_t i = 0; i < map.lines.size(); ++i)
        if (map.lines[i].definition == name) return i;
    return std::nullopt;
}

std::optional<std::size_t> WordLine(const SourceMap& map, std::uint32_t wordAddress) {
    // Word address 3 means offset kHeaderSize + 6. The walk stops once offsets pass that value,
    // and a data line starting there does not count.
    const std::uint64_t wanted = kHeaderSize + 2ull * wordAddress;
    std::uint64_t offset = 0;
    for (std::size_t i = 0; i < map.lines.size() && offset <= wanted; ++i) {
        if (offset == wanted && map.lines[i].kind == LineKind::Word) return i;
        offset += map.lines[i].bytes;
    }
    return std::nullopt;
}

std::optional<std::size_t> FollowBranch(const SourceMap& map, std::size_t line) {
    if (line >= map.lines.size() || map.lines[line].reference == 0) return std::nullopt;
    const LabelKey name = map.lines[line].reference;
    if (auto defined = DefinitionLine(map, name)) return defined;
    // Without a definition, a reference of exactly four hex digits is read as a word address; "1A"
    // leads nowhere.
    if (auto address = WholeHex(LabelKeyName(name), 4); address && LabelKeyName(name).size() == 4)
        return WordLine(map, static_cast<std::uint32_t>(*address));
    return std::nullopt;
}

LabelKey LabelOfLine(const SourceMap& map, std::size_t line) {
    return line < map.lines.size() ? map.lines[line].definition : 0;
}

std::vector<std::size_t> BranchesTo(const SourceMap& map, std::size_t line) {
    std::vector<std::size_t> result;
    if (line >= map.lines.size()) return result;
    // The names that resolve to this line: its label, when no earlier line
    // defines the same name, and its word address where no line defines that.
    LabelKey byLabel = map.lines[line].definition;
    // A label also defined on an earlier line resolves there, so it does not lead to this line.
    if (byLabel != 0 && DefinitionLine(map, byLabel) != line) byLabel = 0;
    LabelKey byAddress = 0;
    if (map.lines[line].kind == LineKind::Word) {
        const std::int64_t address = WordAddressAt(LineOffset(map, line));
        if (address >= 0 && address <= 0xFFFF) {
            byAddress = MakeLabelKey(Hex4(static_cast<std::uint32_t>(address)));
            // The address form is shadowed when a line defines those four digits as a label.
            if (Defined(map, byAddress)) byAddress = 0;
        }
    }
    if (byLabel == 0 && byAddress == 0) return result;
    for (std::size_t i = 0; i < map.lines.size(); ++i) {
        const LabelKey r = map.lines[i].reference;
        // The r != 0 test keeps a zeroed byLabel or byAddress from matching lines that reference
        // nothing.
        if (r != 0 && (r == byLabel || r == byAddress)) result.push_back(i);
    }
    return result;
}

std::size_t BranchCountTo(const SourceMap& map, std::size_t line) { return BranchesTo(map, line).size(); }

std::vector<std::string> ListedLines(std::string_view text, const std::vector<std::size_t>& lines) {
    std::vector<std::string> entries;
    std::size_t index = 0;
    LineSpan line = LineFrom(text, 0);
    // lines must ascend, because the walk only moves forward. A repeated number is listed again,
    // and the walk ends early when the text runs out.
    for (std::size_t wanted : lines) {
        for (; index < wanted; ++index) {
            if (line.Last()) return entries;
            line = LineFrom(text, line.next);
        }
        entries.push_back(TaggedMessage(static_cast<int>(wanted + 1), text.substr(line.begin, line.end - line.begin)));
    }
    return entries;
}

GoToResult ParseGoTo(std::string_view query, const SourceMap& map) {
    GoToResult result;
    const std::string_view q = TrimBlanks(query);
    const std::string upper = UpperCp1252(q);
    auto fail = [&](std::string message) {
        result.message = std::move(message);
        return result;
    };
    // Digits alone are a 1-based line number. Accumulation stops once n passes the line count,
    // which keeps long digit strings from overflowing, and "0" fails.
    if (!q.empty() && std::all_of(q.begin(), q.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        std::uint64_t n = 0;
        for (char c : q) {
            n = n * 10 + static_cast<std::uint64_t>(c - '0');
            if (n > map.lines.size()) break;
        }
        if (n < 1 || n > map.lines.size())
            return fail("Line " + std::string(q) + " does not exist: the text has " + std::to_string(map.lines.size()) +
                        " lines");
        result.line = static_cast<std::size_t>(n - 1);
        return result;
    }
    if (upper.starts_with("=")) {
        auto address = WholeHex(upper.substr(1), 4);
        if (!address) return fail(std::string(kGoToHelp));
        result.line = WordLine(map, static_cast<std::uint32_t>(*address));
        if (!result.line)
            return fail("No instruction word has the word address " + Hex4(static_cast<std::uint32_t>(*address)));
        return result;
    }
    if (upper.starts_with("L:") || upper.starts_with("LB:")) {
        // Names are cut to four characters, as compile cuts them.
        std::string_view name = TrimBlanks(std::string_view(upper).substr(upper[1] == ':' ? 2 : 3).substr(0, 4));
        if (name.empty()) return fail(std::string(kGoToHelp));
        result.line = DefinitionLine(map, MakeLabelKey(name));
        // With no such label, four hex digits fall back to the word address, the way a branch
        // reads them.
        if (!result.line && IsFourHexDigits(name))
            result.line = WordLine(map, static_cast<std::uint32_t>(*WholeHex(name, 4)));
        if (!result.line) return fail("No line defines the label L:" + std::string(name));
        return result;
    }
    // Up to eight hex digits after "0x" give a file offset. The answer is the line whose bytes
    // contain it, so a line with no bytes is never chosen.
    if (upper.starts_with("0X")) {
        auto offset = WholeHex(upper.substr(2), 8);
        if (!offset) return fail(std::string(kGoToHelp));
        std::uint64_t at = 0;
        for (std::size_t i = 0; i < map.lines.size(); ++i) {
            const std::uint64_t next = at + map.lines[i].bytes;
            if (*offset < next) {
                result.line = i;
                return result;
            }
            at = next;
        }
        return fail("The file offset lies past the end: the file is " + std::to_string(at) + " bytes long");
    }
    return fail(std::string(kGoToHelp));
}

std::vector<std::uint8_t> HeaderBytes(std::string_view text, const SourceMap& map) {
    CompileState state;
    ForEachLine(text, [&](std::string_view line, std::size_t index) {
        // The walk stops at the first word line or once writing has passed the header. Only data
        // lines are assembled, with 1-based numbers for their messages.
        if (index >= map.lines.size() || state.WritePosition > kHeaderSize) return false;
        if (map.lines[index].kind == LineKind::Word) return false;
        if (map.lines[index].kind == LineKind::Data) AssembleDataLine(state, line, static_cast<int>(index + 1));
        return true;
    });
    // The image is cut to kHeaderSize bytes, or padded with zeros up to it.
    std::vector<std::uint8_t> header(state.OutputImage.begin(),
                                     state.OutputImage.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                                     state.OutputImage.size(), kHeaderSize)));
    header.resize(kHeaderSize, 0);
    return header;
}

GameMap ListingMap(std::string_view text, const SourceMap& map) {
    std::vector<std::uint8_t> header = HeaderBytes(text, map);
    std::uint64_t offset = 0, codeEnd = kHeaderSize;
    for (const LineFacts& f : map.lines) {
        // Compile writes the line's own offset into the four bytes "ADR:" names.
        if (f.adrField != LineFacts::kNoAdrField)
            for (std::uint32_t i = 0; i < 4; ++i)
                if (f.adrField + i < header.size())
                    header[f.adrField + i] = static_cast<std::uint8_t>(offset >> (8 * i));
        // codeEnd ends just after the last word line, or stays kHeaderSize when there is none, and
        // it replaces the header's data-offset pointer.
        if (f.kind == LineKind::Word) codeEnd = offset + f.bytes;
        offset += f.bytes;
    }
    SegmentPointers pointers = ReadSegmentPointers(header);
    pointers.entry[kPointerDataOffset] = static_cast<std::uint32_t>(codeEnd);
    // offset now holds the total size the listing compiles to.
    return MapRegions(pointers, ScreenWidth(header), ScreenHeight(header), offset);
}

std::vector<Region> ListRegions(std::string_view text, const SourceMap& map) {
    const GameMap game = ListingMap(text, map);
    std::vector<MapRegion> all = game.regions;
    all.insert(all.end(), game.noRegion.begin(), game.noRegion.end());
    // stable_sort keeps equal offsets in their existing order, regions before the entries with no
    // region.
    std::stable_sort(all.begin(), all.end(),
                     [](const MapRegion& a, const MapRegion& b) { return a.offset < b.offset; });
    std::vector<Region> regions;
    std::size_t line = 0;
    std::uint64_t lineOffset = 0;  // where `line` begins
    for (const MapRegion& r : all) {
        // The line holding the region's first byte (for an empty region, the
        // byte after it); the regions come in file order, so the walk goes on.
        while (line + 1 < map.lines.size() && lineOffset + map.lines[line].bytes <= r.offset)
            lineOffset += map.lines[line++].bytes;
        regions.push_back({r.kind, r.number, r.offset, r.length, line, RegionName(r)});
    }
    return regions;
}

std::optional<std::size_t> RegionAtOffset(const std::vector<Region>& regions, std::uint64_t offset) {
    for (std::size_t i = 0; i < regions.size(); ++i)
        if (offset >= regions[i].offset && offset < regions[i].offset + regions[i].size) return i;
    return std::nullopt;
}

std::optional<std::size_t> RegionOfLine(const std::vector<Region>& regions, const SourceMap& map, std::size_t line) {
    if (line >= map.lines.size()) return std::nullopt;
    const std::uint64_t offset = LineOffset(map, line);
    // A line without bytes stands after the byte before it.
    if (map.lines[line].bytes == 0 && offset > 0) return RegionAtOffset(regions, offset - 1);
    return RegionAtOffset(regions, offset);
}

}  // namespace tessaly
