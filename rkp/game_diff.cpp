/*
 * Compares two files, collects the differences in a GameDiff, and renders them as text. When both
 * files carry the RKP signature, DiffGames maps each one into regions. It then compares the header
 * fields, the code words, the regions paired by kind and number, and the bytes outside every
 * region laid end to end. Otherwise the files are compared as plain bytes under the single name
 * "file". CompareBytes does the byte work for each region, returning merged ranges and reporting
 * each differing position to a callback; DiffText writes a heading and one line per change, or
 * nothing for identical files.
 */
#include "rkp/game_diff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/text_format.h"
#include "isa/opcode_table.h"
#include "rkp/game_map.h"
#include "rkp/label_pass.h"
#include "rkp/match_length.h"
#include "rkp/preview.h"

namespace tessaly {
namespace {

// The region of a kind and number as a stretch of one file; absent ones are empty at 0.
struct Span {
    std::uint64_t from = 0, to = 0;
};

// An absent region compares as zero bytes at 0, so every byte of its partner counts as changed,
// and the absent side's range offsets count from 0.
Span SpanOf(const std::optional<MapRegion>& r) { return r ? Span{r->offset, r->End()} : Span{}; }

// Where a pointer field's value points, in the words of the map.
std::string PointedRegion(const GameMap& map, std::uint64_t offset) {
    // Offsets at or past the file size are named here, so RegionAt is asked only about offsets
    // inside the file, and its result is used unchecked.
    if (offset == map.fileSize) return "the end of the file";
    if (offset > map.fileSize) return "past the end of the file";
    return RegionName(*RegionAt(map, offset));
}

// The regions that pair up by name, in file order.
struct RegionKey {
    RegionKind kind;
    int number;
};
std::vector<RegionKey> PairedRegions() {
    // The data segments are numbered from 1, one for each pointer from kPointerFirstSegment to
    // kPointerLastSegment.
    std::vector<RegionKey> keys = {{RegionKind::GraphicsAndSound, 0}, {RegionKind::Icon, 0}};
    for (int screen = 1; screen <= 5; ++screen) keys.push_back({RegionKind::ScreenImage, screen});
    for (int segment = 1; segment <= kPointerLastSegment - kPointerFirstSegment + 1; ++segment)
        keys.push_back({RegionKind::DataSegment, segment});
    keys.push_back({RegionKind::EndMark, 0});
    return keys;
}

// Compares two byte sequences position by position; bytes present in only
// one count as different. visit(relative) is called for every differing
// position; ranges are merged closer than kDiffMergeDistance.
struct RelativeRange {
    std::uint64_t from, to;
};

template <typename Visit>
std::uint64_t CompareBytes(ByteView a, ByteView b, std::vector<RelativeRange>& ranges, Visit visit) {
    const std::uint64_t common = std::min(a.size(), b.size()), longest = std::max(a.size(), b.size());
    std::uint64_t differ = 0;
    auto add = [&](std::uint64_t from, std::uint64_t to) {
        // Ranges arrive in ascending order, so from is never below the last end. A gap shorter
        // than kDiffMergeDistance is absorbed, and the merged range then takes in the equal bytes
        // between, while differ counts only differing ones: [10,12) and [14,16) become [10,16), 6
        // bytes, if the distance exceeds 2, with differ 4.
        if (!ranges.empty() && from - ranges.back().to < kDiffMergeDistance) ranges.back().to = to;
        else ranges.push_back({from, to});
    };
    std::uint64_t i = 0;
    while (i < common) {
        // MatchLength skips the run of equal bytes, limited to the shorter sequence.
        i += MatchLength(a.data() + i, b.data() + i, common - i);
        if (i >= common) break;
        std::uint64_t end = i;
        // Every byte up to the next equal one is visited, and together they form one range.
        while (end < common && a[end] != b[end]) {
            visit(end);
            ++end;
        }
        differ += end - i;
        add(i, end);
        i = end;
    }
    // Bytes past the shorter sequence all differ and form one range, which may merge with the
    // last.
    if (longest > common) {
        for (std::uint64_t r = common; r < longest; ++r) visit(r);
        differ += longest - common;
        add(common, longest);
    }
    return differ;
}

ByteView Bytes_(ByteView file, const Span& s) { return file.subspan(s.from, s.to - s.from); }

RegionChange CompareRegion(const std::string& name, ByteView oldFile, const Span& o, ByteView newFile, const Span& n,
                           int pixelWidth) {
    RegionChange r;
    r.name = name;
    r.oldFrom = o.from;
    r.oldLength = o.to - o.from;
    r.newFrom = n.from;
    r.newLength = n.to - n.from;
    std::vector<RelativeRange> ranges;
    // The box starts inverted so that the first visit sets it; a right edge still below 0
    // afterwards means no pixel changed, and no box is kept.
    ChangedPixels rect{INT32_MAX, INT32_MAX, -1, -1};
    r.bytesDiffer = CompareBytes(Bytes_(oldFile, o), Bytes_(newFile, n), ranges, [&](std::uint64_t rel) {
        // Width 0 marks a region that is no picture; its positions still count as bytes.
        if (pixelWidth <= 0) return;
        // Two bytes per pixel: relative byte 330 at a width of 160 is pixel 165, at x 5, y 1.
        const std::uint64_t pixel = rel / 2;
        const int x = static_cast<int>(pixel % static_cast<std::uint64_t>(pixelWidth));
        // Rows past the picture's own (a longer region in the old file) are cut, not wrapped.
        const int y =
            static_cast<int>(std::min<std::uint64_t>(pixel / static_cast<std::uint64_t>(pixelWidth), INT32_MAX - 1));
        rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x), std::max(rect.bottom, y)};
    });
    // Bytes pair by position within the two regions, so both offsets of a range add the same
    // relative start to their own region's start.
    for (const RelativeRange& rr : ranges) r.ranges.push_back({o.from + rr.from, n.from + rr.from, rr.to - rr.from});
    if (pixelWidth > 0 && rect.right >= 0) r.pixels = rect;
    return r;
}

// The bytes of no region of a file laid end to end, with the file offset of each piece.
struct Gathered {
    Bytes bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> starts;  // (index in bytes, file offset)
};

// Pieces are laid end to end in the order of the stretches, so a stretch that moved in the file
// still pairs with its counterpart of the same order.
Gathered Gather(ByteView file, const std::vector<MapRegion>& stretches) {
    Gathered g;
    for (const MapRegion& s : stretches) {
        g.starts.emplace_back(g.bytes.size(), s.offset);
        g.bytes.insert(g.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(s.offset),
                       file.begin() + static_cast<std::ptrdiff_t>(s.End()));
    }
    return g;
}

std::uint64_t FileOffsetOf(const Gathered& g, std::uint64_t index, std::uint64_t fileSize) {
    // starts ascends by index, so the last piece starting at or before index holds it: with pieces
    // (0, 100H) of 4 bytes and (4, 200H), index 6 maps to 202H. With no pieces, the file size is
    // returned.
    std::uint64_t offset = fileSize;  // past every piece: the end of the file
    for (const auto& [at, from] : g.starts) {
        if (at > index) break;
        offset = from + (index - at);
    }
    return offset;
}

std::string TrimRight(std::string_view s) {
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The instruction text of one code word as the listing shows it, branch target filled in.
std::string WordText(LabelMarks& marks, std::uint16_t word, std::uint32_t wordAddress) {
    // Thirty characters, the width of an opcode text slot, so any table text fits;
    // WriteBranchTarget fills the target into this buffer in place.
    char text[30];
    std::memset(text, ' ', sizeof text);
    const std::string_view t = OpcodeTable(Opcodes(), word);
    std::memcpy(text, t.data(), std::min<std::size_t>(t.size(), sizeof text));
    if (IsBranchForm(word)) MarkTarget(marks, WriteBranchTarget(text, wordAddress));
    return TrimRight(std::string_view(text, sizeof text));
}

// Code words are stored high byte first: bytes 12H 34H read as 1234H, unlike the little-endian
// header numbers.
std::uint16_t WordAt(ByteView file, std::uint64_t offset) {
    return static_cast<std::uint16_t>(file[offset] << 8 | file[offset + 1]);
}

void CompareCode(ByteView oldFile, const GameMap& o, ByteView newFile, const GameMap& n, GameDiff& d) {
    // Code is read from kHeaderSize onward in both files; the Code region's byte length halves to
    // words, and an odd last byte is left out.
    const std::uint64_t oldWords = FindRegion(o, RegionKind::Code)->length / 2;
    const std::uint64_t newWords = FindRegion(n, RegionKind::Code)->length / 2;
    const std::uint64_t common = std::min(oldWords, newWords);
    std::vector<std::uint32_t> changed;
    for (std::uint64_t w = 0; w < common;) {
        // MatchLength counts equal bytes, and halving rounds down, so a difference in a word's low
        // byte still lands on that word: 5 equal bytes mean words 0 and 1 match and word 2 is
        // recorded.
        const std::uint64_t same =
            MatchLength(oldFile.data() + kHeaderSize + 2 * w, newFile.data() + kHeaderSize + 2 * w, 2 * (common - w)) /
            2;
        w += same;
        if (w >= common) break;
        changed.push_back(static_cast<std::uint32_t>(w));
        // Each differing word is recorded by itself, and the next search starts at the word after
        // it.
        ++w;
    }
    if (!changed.empty()) {
        // Labels of the new file: which of its words some branch targets.
        auto newMarks = std::make_unique<LabelMarks>();
        // Marks come from every branch of the new file, not only the changed words, so a changed
        // word that an unchanged branch targets still gets its label; words from 65536 on are not
        // scanned.
        for (std::uint64_t w = 0; w < newWords && w < 65536; ++w) {
            char scratch[30];
            std::memset(scratch, ' ', sizeof scratch);
            const std::uint16_t word = WordAt(newFile, kHeaderSize + 2 * w);
            const std::string_view t = OpcodeTable(Opcodes(), word);
            std::memcpy(scratch, t.data(), std::min<std::size_t>(t.size(), sizeof scratch));
            if (IsBranchForm(word)) MarkTarget(*newMarks, WriteBranchTarget(scratch, static_cast<std::int64_t>(w)));
        }
        auto scratchMarks = std::make_unique<LabelMarks>();
        for (std::uint32_t w : changed) {
            CodeWordChange c;
            c.wordAddress = w;
            c.oldWord = WordAt(oldFile, kHeaderSize + 2ull * w);
            c.newWord = WordAt(newFile, kHeaderSize + 2ull * w);
            // WordText marks into scratchMarks, so newMarks holds only the new file's own branch
            // targets.
            c.oldText = WordText(*scratchMarks, c.oldWord, w);
            c.newText = WordText(*scratchMarks, c.newWord, w);
            if (w < 65536 && newMarks->targeted[w]) c.label = Format("L:%04X", w & 0xFFFF);
            d.code.push_back(std::move(c));
        }
    }
    // Words past the shorter code are reported as one inserted or removed run starting at word
    // common, not word by word.
    if (oldWords != newWords)
        d.codeTail = CodeTailChange{newWords > oldWords, static_cast<std::uint32_t>(common),
                                    static_cast<std::uint32_t>(std::max(oldWords, newWords) - common)};
}

void CompareHeader(ByteView oldFile, const GameMap& o, ByteView newFile, const GameMap& n, GameDiff& d) {
    for (std::size_t i = 0; i < HeaderFields().size(); ++i) {
        const HeaderField& f = HeaderFields()[i];
        auto take = [&](ByteView file) {
            // Each side is cut at its file size, so a field past the end of a short file yields
            // fewer bytes or none, and a field missing from both files compares equal and is
            // skipped.
            const std::uint64_t from = std::min<std::uint64_t>(f.offset, file.size());
            const std::uint64_t to = std::min<std::uint64_t>(f.offset + f.width, file.size());
            return Bytes(file.begin() + static_cast<std::ptrdiff_t>(from),
                         file.begin() + static_cast<std::ptrdiff_t>(to));
        };
        HeaderFieldChange c;
        c.oldBytes = take(oldFile);
        c.newBytes = take(newFile);
        if (c.oldBytes == c.newBytes) continue;
        c.name = HeaderFieldName(f);
        c.offset = f.offset;
        c.width = f.width;
        // Only 2- and 4-byte fields are read as little-endian numbers; other widths are shown as
        // bytes.
        c.numeric = f.width == 2 || f.width == 4;
        if (c.numeric) {
            c.oldValue = f.width == 2 ? ReadLe16(oldFile, f.offset) : ReadLe32(oldFile, f.offset);
            c.newValue = f.width == 2 ? ReadLe16(newFile, f.offset) : ReadLe32(newFile, f.offset);
        }
        c.pointer = f.holdsFileOffset;
        if (c.pointer) {
            // 0 means "no such block" in every pointer but DATA-OFFSET.
            const bool zeroIsAbsent = f.offset != PointerFieldOffset(kPointerDataOffset);
            c.oldRegion = c.oldValue == 0 && zeroIsAbsent ? "absent" : PointedRegion(o, c.oldValue);
            c.newRegion = c.newValue == 0 && zeroIsAbsent ? "absent" : PointedRegion(n, c.newValue);
        }
        d.header.push_back(std::move(c));
    }
}

std::string HexBytes(const Bytes& bytes) {
    std::string s;
    for (std::uint8_t b : bytes) s += Format("%02X", b);
    // An empty field means it lies past the end of that file.
    return s.empty() ? "(missing)" : s;
}

std::string QuotedName(const Bytes& bytes) {
    std::string s = "\"";
    for (std::uint8_t b : bytes) {
        // The text stops at the first NUL; bytes outside printable ASCII show as '?'.
        if (b == 0) break;
        s += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
    }
    return s + "\"";
}

// Width 2 shows four hex digits, other widths eight, then the decimal: 1234H at width 2 gives
// "1234H (4660)".
std::string NumberText(std::uint64_t value, std::uint32_t width) {
    return Format(width == 2 ? "%04llXH (%llu)" : "%08llXH (%llu)", (unsigned long long)value,
                  (unsigned long long)value);
}

}  // namespace

GameDiff DiffGames(ByteView oldFile, ByteView newFile) {
    GameDiff d;
    d.oldSize = oldFile.size();
    d.newSize = newFile.size();
    // A game compared with a file that is no game falls back to plain bytes, like two non-games.
    d.asGames = HasRkpSignature(oldFile) && HasRkpSignature(newFile);
    if (!d.asGames) {
        const Span o{0, oldFile.size()}, n{0, newFile.size()};
        RegionChange r = CompareRegion("file", oldFile, o, newFile, n, 0);
        if (r.bytesDiffer > 0) d.regions.push_back(std::move(r));
    } else {
        const GameMap o = MapGame(oldFile), n = MapGame(newFile);
        CompareHeader(oldFile, o, newFile, n, d);
        CompareCode(oldFile, o, newFile, n, d);
        // A region present in only one file is still compared, against zero bytes; a region
        // missing from both is skipped.
        for (const RegionKey key : PairedRegions()) {
            const std::optional<MapRegion> os = FindRegion(o, key.kind, key.number);
            const std::optional<MapRegion> ns = FindRegion(n, key.kind, key.number);
            if (!os && !ns) continue;
            // Both sides take their pixel width from the new file's screen width.
            const int width = key.kind == RegionKind::Icon          ? kIconSide
                              : key.kind == RegionKind::ScreenImage ? n.screenWidth
                                                                    : 0;
            RegionChange r =
                CompareRegion(RegionName(key.kind, key.number), oldFile, SpanOf(os), newFile, SpanOf(ns), width);
            if (r.bytesDiffer > 0) d.regions.push_back(std::move(r));
        }
        if (!o.noRegion.empty() || !n.noRegion.empty()) {
            // The leftover stretches are compared as one sequence each, so their file offsets take
            // no part in the match; each range is mapped back to offsets in both files with
            // FileOffsetOf.
            const Gathered og = Gather(oldFile, o.noRegion), ng = Gather(newFile, n.noRegion);
            std::vector<RelativeRange> ranges;
            RegionChange r;
            r.name = RegionName(RegionKind::NoRegion);
            r.oldLength = og.bytes.size();
            r.newLength = ng.bytes.size();
            // A file with no such stretch gives its own size as the start.
            r.oldFrom = o.noRegion.empty() ? oldFile.size() : o.noRegion.front().offset;
            r.newFrom = n.noRegion.empty() ? newFile.size() : n.noRegion.front().offset;
            r.bytesDiffer = CompareBytes(og.bytes, ng.bytes, ranges, [](std::uint64_t) {});
            for (const RelativeRange& rr : ranges)
                r.ranges.push_back({FileOffsetOf(og, rr.from, oldFile.size()),
                                    FileOffsetOf(ng, rr.from, newFile.size()), rr.to - rr.from});
            if (r.bytesDiffer > 0) d.regions.push_back(std::move(r));
        }
    }
    // Equal sizes are required as well as empty change lists.
    d.identical = d.oldSize == d.newSize && d.header.empty() && d.code.empty() && !d.codeTail && d.regions.empty();
    return d;
}

std::string DescribeHeaderChange(const HeaderFieldChange& c) {
    std::string s = "header " + c.name + ": ";
    // Numbers are shown only when both sides hold the whole field; otherwise the field at 08H
    // shows as quoted text and any other as hex, where a field missing from one file shows
    // "(missing)".
    if (c.numeric && c.oldBytes.size() == c.width && c.newBytes.size() == c.width)
        s += NumberText(c.oldValue, c.width) + " -> " + NumberText(c.newValue, c.width);
    else if (c.offset == 0x08) s += QuotedName(c.oldBytes) + " -> " + QuotedName(c.newBytes);
    else s += HexBytes(c.oldBytes) + " -> " + HexBytes(c.newBytes);
    if (c.pointer) s += "; points into " + c.oldRegion + " -> " + c.newRegion;
    return s;
}

std::string DescribeCodeChange(const CodeWordChange& c) {
    // The label, when present, follows the address after a blank: "code 0012 L:0012: ...".
    return Format("code %04X%s%s: %s (%04X) -> %s (%04X)", c.wordAddress, c.label.empty() ? "" : " ", c.label.c_str(),
                  c.oldText.c_str(), c.oldWord, c.newText.c_str(), c.newWord);
}

std::string DescribeCodeTail(const CodeTailChange& c) {
    return Format("code: %u word(s) %s at the end of the code, from word address %04X", c.count,
                  c.inserted ? "inserted" : "removed", c.fromWordAddress);
}

std::string DescribeRegionChange(const RegionChange& r) {
    std::string s = Format("%s: %llu byte(s) differ", r.name.c_str(), (unsigned long long)r.bytesDiffer);
    if (r.oldLength != r.newLength)
        s += Format("; length %llu -> %llu", (unsigned long long)r.oldLength, (unsigned long long)r.newLength);
    if (r.pixels)
        s += Format("; pixels x %d-%d, y %d-%d", r.pixels->left, r.pixels->right, r.pixels->top, r.pixels->bottom);
    return s;
}

std::string DescribeRange(const ByteRange& range) {
    // The end is inclusive: 100H with 16 bytes prints "000100H-00010FH (16 byte(s))", and the old
    // offset is added only when it differs.
    std::string s = Format("%06llXH-%06llXH (%llu byte(s))", (unsigned long long)range.newOffset,
                           (unsigned long long)(range.newOffset + range.length - 1), (unsigned long long)range.length);
    if (range.oldOffset != range.newOffset)
        s += Format(", in the old file at %06llXH", (unsigned long long)range.oldOffset);
    return s;
}

std::string DiffText(const GameDiff& d, const std::string& oldName, const std::string& newName) {
    std::string out;
    // Identical files give empty text, with no heading.
    if (d.identical) return out;
    out += "--- " + oldName + "\n+++ " + newName + "\n";
    if (d.oldSize != d.newSize)
        out +=
            Format("file length: %llu -> %llu bytes\n", (unsigned long long)d.oldSize, (unsigned long long)d.newSize);
    if (!d.asGames) out += "note: not both are games; compared as plain bytes\n";
    for (const HeaderFieldChange& c : d.header) out += DescribeHeaderChange(c) + "\n";
    for (const CodeWordChange& c : d.code) out += DescribeCodeChange(c) + "\n";
    if (d.codeTail) out += DescribeCodeTail(*d.codeTail) + "\n";
    // Each region line is followed by its ranges, indented by two blanks.
    for (const RegionChange& r : d.regions) {
        out += DescribeRegionChange(r) + "\n";
        for (const ByteRange& range : r.ranges) out += "  " + DescribeRange(range) + "\n";
    }
    return out;
}

}  // namespace tessaly
