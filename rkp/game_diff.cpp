#include "rkp/game_diff.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "isa/opcode_table.h"
#include "rkp/label_pass.h"
#include "rkp/preview.h"
#include "rkp/match_length.h"
#include "io/text_format.h"

namespace tessaly {
namespace {

struct Span {
    std::uint64_t from = 0, to = 0;  // to exclusive; empty when equal
    bool present = false;
};

// The regions of one file in a fixed order of slots, so that two files'
// regions pair up by name. Every region is cut to the file and to what the
// regions before it left over, so that no byte belongs to two of them.
enum Slot { kGraphics, kIcon, kScreen1, kSegment1 = kScreen1 + 5, kEndMark = kSegment1 + 14, kSlotCount };

std::string SlotName(int slot) {
    if (slot == kGraphics) return "graphics and sound";
    if (slot == kIcon) return "icon";
    if (slot >= kScreen1 && slot < kSegment1) return Format("screen image %d", slot - kScreen1 + 1);
    if (slot >= kSegment1 && slot < kEndMark) return Format("data segment %d", slot - kSegment1 + 1);
    return "end mark";
}

struct Layout {
    std::uint64_t size = 0;
    Span header, code;  // code: whole words only
    Span slots[kSlotCount];
    std::vector<Span> unowned;  // bytes of no region, in file order
    std::uint16_t screenWidth = 0;
};

Layout PlanRegions(ByteView file) {
    Layout l;
    l.size = file.size();
    const SegmentPointers p = ReadSegmentPointers(file);
    std::uint64_t covered = 0;
    std::vector<Span> owned;
    auto claim = [&](std::uint64_t from, std::uint64_t to) {
        Span s;
        s.present = true;
        s.from = std::min(std::max(from, covered), l.size);
        s.to = std::max(s.from, std::min(to, l.size));
        covered = std::max(covered, s.to);
        owned.push_back(s);
        return s;
    };
    l.header = claim(0, kHeaderSize);
    const std::uint64_t dataOffset = p.entry[kPointerDataOffset];
    const std::uint64_t codeEnd =
        dataOffset > kHeaderSize ? kHeaderSize + (dataOffset - kHeaderSize) / 2 * 2 : kHeaderSize;
    l.code = claim(kHeaderSize, codeEnd);
    l.code.to = l.code.from + (l.code.to - l.code.from) / 2 * 2;
    owned.back() = l.code;
    covered = l.code.to;

    const std::uint64_t icon = p.entry[kPointerIcon], rock = p.entry[kPointerRock];
    auto nextPresent = [&](int after) -> std::uint64_t {
        for (int k = after + 1; k <= kPointerRock; ++k)
            if (p.entry[static_cast<std::size_t>(k)] != 0) return p.entry[static_cast<std::size_t>(k)];
        return rock;
    };
    const std::uint64_t afterCode = icon != 0 ? icon : nextPresent(kPointerIcon);
    if (afterCode != dataOffset) l.slots[kGraphics] = claim(dataOffset, afterCode);
    if (icon != 0) l.slots[kIcon] = claim(icon, icon + kIconSize);
    const std::uint64_t width = ScreenWidth(file), height = ScreenHeight(file);
    l.screenWidth = static_cast<std::uint16_t>(width);
    for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k) {
        const std::uint64_t from = p.entry[static_cast<std::size_t>(k)];
        if (from == 0) continue;
        const std::uint64_t to = nextPresent(k);
        const int segment = k - kPointerFirstSegment;
        if (segment == 0 && width * height != 0) {
            // The first segment begins with the five screen images.
            const std::uint64_t screenBytes = width * height * 2;
            std::uint64_t at = from;
            for (int i = 0; i < 5; ++i) {
                l.slots[kScreen1 + i] = claim(at, std::min(at + screenBytes, std::max(to, at)));
                at += screenBytes;
            }
            if (at < to) l.slots[kSegment1] = claim(at, to);
            continue;
        }
        l.slots[kSegment1 + segment] = claim(from, to);
    }
    if (rock != 0) l.slots[kEndMark] = claim(rock, rock + 4);

    // What no region holds: the gaps between them and anything after the last.
    std::sort(owned.begin(), owned.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    std::uint64_t at = 0;
    for (const Span& s : owned) {
        if (s.from > at) l.unowned.push_back({at, s.from, true});
        at = std::max(at, s.to);
    }
    if (at < l.size) l.unowned.push_back({at, l.size, true});
    return l;
}

std::string RegionAt(const Layout& l, std::uint64_t offset) {
    if (offset == l.size) return "the end of the file";
    if (offset > l.size) return "past the end of the file";
    auto inside = [&](const Span& s) { return s.present && offset >= s.from && offset < s.to; };
    if (inside(l.header)) return "header";
    if (inside(l.code)) return "code";
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (inside(l.slots[slot])) return SlotName(slot);
    return "no region";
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
        if (!ranges.empty() && from - ranges.back().to < kDiffMergeDistance) ranges.back().to = to;
        else ranges.push_back({from, to});
    };
    std::uint64_t i = 0;
    while (i < common) {
        i += MatchLength(a.data() + i, b.data() + i, common - i);
        if (i >= common) break;
        std::uint64_t end = i;
        while (end < common && a[end] != b[end]) {
            visit(end);
            ++end;
        }
        differ += end - i;
        add(i, end);
        i = end;
    }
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
    PixelRect rect{INT32_MAX, INT32_MAX, -1, -1};
    r.bytesDiffer = CompareBytes(Bytes_(oldFile, o), Bytes_(newFile, n), ranges, [&](std::uint64_t rel) {
        if (pixelWidth <= 0) return;
        const std::uint64_t pixel = rel / 2;
        const int x = static_cast<int>(pixel % static_cast<std::uint64_t>(pixelWidth));
        // Rows past the picture's own (a longer region in the old file) are cut, not wrapped.
        const int y =
            static_cast<int>(std::min<std::uint64_t>(pixel / static_cast<std::uint64_t>(pixelWidth), INT32_MAX - 1));
        rect = {std::min(rect.left, x), std::min(rect.top, y), std::max(rect.right, x), std::max(rect.bottom, y)};
    });
    for (const RelativeRange& rr : ranges) r.ranges.push_back({o.from + rr.from, n.from + rr.from, rr.to - rr.from});
    if (pixelWidth > 0 && rect.right >= 0) r.pixels = rect;
    return r;
}

// The bytes of no region of a file laid end to end, with the file offset of each piece.
struct Gathered {
    Bytes bytes;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> starts;  // (index in bytes, file offset)
};

Gathered Gather(ByteView file, const std::vector<Span>& spans) {
    Gathered g;
    for (const Span& s : spans) {
        g.starts.emplace_back(g.bytes.size(), s.from);
        g.bytes.insert(g.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(s.from),
                       file.begin() + static_cast<std::ptrdiff_t>(s.to));
    }
    return g;
}

std::uint64_t FileOffsetOf(const Gathered& g, std::uint64_t index, std::uint64_t fileSize) {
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
    char text[30];
    std::memset(text, ' ', sizeof text);
    const std::string_view t = OpcodeTable(Opcodes(), word);
    std::memcpy(text, t.data(), std::min<std::size_t>(t.size(), sizeof text));
    if (IsBranchForm(word)) MarkTarget(marks, WriteBranchTarget(text, wordAddress));
    return TrimRight(std::string_view(text, sizeof text));
}

std::uint16_t WordAt(ByteView file, std::uint64_t offset) {
    return static_cast<std::uint16_t>(file[offset] << 8 | file[offset + 1]);
}

void CompareCode(ByteView oldFile, const Layout& o, ByteView newFile, const Layout& n, GameDiff& d) {
    const std::uint64_t oldWords = (o.code.to - o.code.from) / 2, newWords = (n.code.to - n.code.from) / 2;
    const std::uint64_t common = std::min(oldWords, newWords);
    std::vector<std::uint32_t> changed;
    for (std::uint64_t w = 0; w < common;) {
        const std::uint64_t same =
            MatchLength(oldFile.data() + kHeaderSize + 2 * w, newFile.data() + kHeaderSize + 2 * w, 2 * (common - w)) /
            2;
        w += same;
        if (w >= common) break;
        changed.push_back(static_cast<std::uint32_t>(w));
        ++w;
    }
    if (!changed.empty()) {
        // Labels of the new file: which of its words some branch targets.
        auto newMarks = std::make_unique<LabelMarks>();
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
            c.oldText = WordText(*scratchMarks, c.oldWord, w);
            c.newText = WordText(*scratchMarks, c.newWord, w);
            if (w < 65536 && newMarks->targeted[w]) c.label = Format("L:%04X", w & 0xFFFF);
            d.code.push_back(std::move(c));
        }
    }
    if (oldWords != newWords)
        d.codeTail = CodeTailChange{newWords > oldWords, static_cast<std::uint32_t>(common),
                                    static_cast<std::uint32_t>(std::max(oldWords, newWords) - common)};
}

void CompareHeader(ByteView oldFile, const Layout& o, ByteView newFile, const Layout& n, GameDiff& d) {
    for (std::size_t i = 0; i < HeaderFields().size(); ++i) {
        const HeaderField& f = HeaderFields()[i];
        auto take = [&](ByteView file) {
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
        c.numeric = f.width == 2 || f.width == 4;
        if (c.numeric) {
            c.oldValue = f.width == 2 ? ReadLe16(oldFile, f.offset) : ReadLe32(oldFile, f.offset);
            c.newValue = f.width == 2 ? ReadLe16(newFile, f.offset) : ReadLe32(newFile, f.offset);
        }
        const int pointer =
            f.offset >= kPointerTableOffset ? static_cast<int>((f.offset - kPointerTableOffset) / 4) + 1 : 0;
        c.pointer = pointer == kPointerDataOffset || pointer >= kPointerIcon;
        if (c.pointer) {
            c.oldRegion = c.oldValue == 0 && pointer != kPointerDataOffset ? "absent" : RegionAt(o, c.oldValue);
            c.newRegion = c.newValue == 0 && pointer != kPointerDataOffset ? "absent" : RegionAt(n, c.newValue);
        }
        d.header.push_back(std::move(c));
    }
}

std::string HexBytes(const Bytes& bytes) {
    std::string s;
    for (std::uint8_t b : bytes) s += Format("%02X", b);
    return s.empty() ? "(missing)" : s;
}

std::string QuotedName(const Bytes& bytes) {
    std::string s = "\"";
    for (std::uint8_t b : bytes) {
        if (b == 0) break;
        s += b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '?';
    }
    return s + "\"";
}

std::string NumberText(std::uint64_t value, std::uint32_t width) {
    return Format(width == 2 ? "%04llXH (%llu)" : "%08llXH (%llu)", (unsigned long long)value,
                  (unsigned long long)value);
}

}  // namespace

GameDiff DiffGames(ByteView oldFile, ByteView newFile) {
    GameDiff d;
    d.oldSize = oldFile.size();
    d.newSize = newFile.size();
    d.asGames = HasRkpSignature(oldFile) && HasRkpSignature(newFile);
    if (!d.asGames) {
        const Span o{0, oldFile.size(), true}, n{0, newFile.size(), true};
        RegionChange r = CompareRegion("file", oldFile, o, newFile, n, 0);
        if (r.bytesDiffer > 0) d.regions.push_back(std::move(r));
    } else {
        const Layout o = PlanRegions(oldFile), n = PlanRegions(newFile);
        CompareHeader(oldFile, o, newFile, n, d);
        CompareCode(oldFile, o, newFile, n, d);
        for (int slot = 0; slot < kSlotCount; ++slot) {
            const Span& os = o.slots[slot];
            const Span& ns = n.slots[slot];
            if (!os.present && !ns.present) continue;
            const int width = slot == kIcon ? kIconSide : slot >= kScreen1 && slot < kSegment1 ? n.screenWidth : 0;
            RegionChange r = CompareRegion(SlotName(slot), oldFile, os, newFile, ns, width);
            if (r.bytesDiffer > 0) d.regions.push_back(std::move(r));
        }
        if (!o.unowned.empty() || !n.unowned.empty()) {
            const Gathered og = Gather(oldFile, o.unowned), ng = Gather(newFile, n.unowned);
            std::vector<RelativeRange> ranges;
            RegionChange r;
            r.name = "no region";
            r.oldLength = og.bytes.size();
            r.newLength = ng.bytes.size();
            r.oldFrom = o.unowned.empty() ? oldFile.size() : o.unowned.front().from;
            r.newFrom = n.unowned.empty() ? newFile.size() : n.unowned.front().from;
            r.bytesDiffer = CompareBytes(og.bytes, ng.bytes, ranges, [](std::uint64_t) {});
            for (const RelativeRange& rr : ranges)
                r.ranges.push_back({FileOffsetOf(og, rr.from, oldFile.size()),
                                    FileOffsetOf(ng, rr.from, newFile.size()), rr.to - rr.from});
            if (r.bytesDiffer > 0) d.regions.push_back(std::move(r));
        }
    }
    d.identical = d.oldSize == d.newSize && d.header.empty() && d.code.empty() && !d.codeTail && d.regions.empty();
    return d;
}

std::string DescribeHeaderChange(const HeaderFieldChange& c) {
    std::string s = "header " + c.name + ": ";
    if (c.numeric && c.oldBytes.size() == c.width && c.newBytes.size() == c.width)
        s += NumberText(c.oldValue, c.width) + " -> " + NumberText(c.newValue, c.width);
    else if (c.offset == 0x08) s += QuotedName(c.oldBytes) + " -> " + QuotedName(c.newBytes);
    else s += HexBytes(c.oldBytes) + " -> " + HexBytes(c.newBytes);
    if (c.pointer) s += "; points into " + c.oldRegion + " -> " + c.newRegion;
    return s;
}

std::string DescribeCodeChange(const CodeWordChange& c) {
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
    std::string s = Format("%06llXH-%06llXH (%llu byte(s))", (unsigned long long)range.newOffset,
                           (unsigned long long)(range.newOffset + range.length - 1), (unsigned long long)range.length);
    if (range.oldOffset != range.newOffset)
        s += Format(", in the old file at %06llXH", (unsigned long long)range.oldOffset);
    return s;
}

std::string DiffText(const GameDiff& d, const std::string& oldName, const std::string& newName) {
    std::string out;
    if (d.identical) return out;
    out += "--- " + oldName + "\n+++ " + newName + "\n";
    if (d.oldSize != d.newSize)
        out +=
            Format("file length: %llu -> %llu bytes\n", (unsigned long long)d.oldSize, (unsigned long long)d.newSize);
    if (!d.asGames) out += "note: not both are games; compared as plain bytes\n";
    for (const HeaderFieldChange& c : d.header) out += DescribeHeaderChange(c) + "\n";
    for (const CodeWordChange& c : d.code) out += DescribeCodeChange(c) + "\n";
    if (d.codeTail) out += DescribeCodeTail(*d.codeTail) + "\n";
    for (const RegionChange& r : d.regions) {
        out += DescribeRegionChange(r) + "\n";
        for (const ByteRange& range : r.ranges) out += "  " + DescribeRange(range) + "\n";
    }
    return out;
}

}  // namespace tessaly
