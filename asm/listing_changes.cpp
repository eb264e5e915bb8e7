/*
 * Compiles a listing, compares it with a base game file, and lists the differences as header,
 * code, data and folded entries; chosen entries can also be turned back into edits of the listing.
 * A base is prepared once: its own listing is built and compiled, so both sides go through the
 * same compile, and one base can be shared by several comparisons. CompareCodeWords aligns the
 * code words with an edit script, CompareHeaderAndData takes the file differences outside the
 * code, and CompareCompiled orders them all. ReversalEdits and RevertChanges map the chosen
 * entries back to lines through the per-line byte counts that CompileWithLines records.
 */
#include "asm/listing_changes.h"

#include <algorithm>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "asm/assembler.h"
#include "asm/data_lines.h"
#include "io/code_page.h"
#include "io/text_format.h"
#include "io/text_lines.h"
#include "isa/branch_forms.h"
#include "rkp/listing.h"
#include "rkp/listing_columns.h"

namespace tessaly {

// A compile that also keeps where each line's bytes went, so that a byte of
// the result leads back to the line it stands on.
struct CompiledText {
    CompileResult result;
    std::vector<std::uint32_t> lineBytes;     // bytes each line adds, one per line
    // Strictly ascending: an entry is added only when a line moves the write position, so each
    // entry lies past the one before and upper_bound can search the list.
    std::vector<std::uint64_t> byteLineFrom;  // file offset of the first byte of each line that adds bytes
    std::vector<std::size_t> byteLine;        // that line's index (0-based)
    std::vector<std::size_t> byteLineAt;      // and where it starts in the text
    // A view: the text it names must stay alive while this object is used, since LineAt results
    // and byteLineAt positions refer to it.
    std::string_view text;

    // The line holding the byte at offset; the last line with bytes for an offset past them.
    std::size_t LineAt(std::uint64_t offset) const {
        const auto it = std::upper_bound(byteLineFrom.begin(), byteLineFrom.end(), offset);
        return it == byteLineFrom.begin() ? 0 : byteLine[static_cast<std::size_t>(it - byteLineFrom.begin()) - 1];
    }
    // The line holding the byte at offset as a place to start reading lines from.
    DataLineStart StartOfByte(std::uint64_t offset) const {
        const auto it = std::upper_bound(byteLineFrom.begin(), byteLineFrom.end(), offset);
        // No line adds bytes at or before offset, so reading starts at the top of the text.
        if (it == byteLineFrom.begin()) return {};
        const std::size_t k = static_cast<std::size_t>(it - byteLineFrom.begin()) - 1;
        return {byteLine[k], byteLineAt[k], byteLineFrom[k]};
    }
};

struct ChangeBase {
    Bytes game;
    std::string listing;  // the base's own listing
    CompiledText compiled;
    // Counts the code words of the game that compiling its own listing does not give back at the
    // same index.
    std::uint64_t wordsNotComingBack = 0;
    std::string error;  // the base's listing does not compile: why
};

struct ChangeComparison {
    std::shared_ptr<const ChangeBase> base;
    std::string ownListing;  // when the comparison keeps the text itself
    // Views either ownListing or the caller's text; compiled.text views the same characters.
    std::string_view listing;
    CompiledText compiled;
    ListingChanges changes;
};

namespace {

CompiledText CompileWithLines(std::string_view text) {
    CompiledText c;
    c.text = text;
    // A listing's lines are some 60 characters long: growing the tables line by line costs more than the guess.
    c.lineBytes.reserve(text.size() / 48 + 16);
    c.byteLineFrom.reserve(text.size() / 48 + 16);
    c.byteLine.reserve(text.size() / 48 + 16);
    c.byteLineAt.reserve(text.size() / 48 + 16);
    SourceCompile compile;
    StartCompile(compile, text.size());
    // A line's start is taken as its view's distance from the text's first character.
    ForEachLine(text, [&](std::string_view line, std::size_t index) {
        const std::uint64_t before = compile.state.WritePosition;
        CompileSourceLine(compile, line);
        // The max keeps the count at 0 should the write position not have grown.
        const std::uint64_t after = std::max(before, compile.state.WritePosition);
        c.lineBytes.push_back(static_cast<std::uint32_t>(after - before));
        if (after > before) {
            // before is 1-based, so before - 1 is the file offset of the line's first byte.
            c.byteLineFrom.push_back(before - 1);
            c.byteLine.push_back(index);
            c.byteLineAt.push_back(static_cast<std::size_t>(line.data() - text.data()));
        }
        // Stopping here leaves FinishCompile to report only that the source is too long.
        return !compile.tooLong;
    });
    c.result = FinishCompile(compile);
    return c;
}

std::uint64_t CodeEnd(ByteView image) {
    const std::uint64_t end =
        std::min<std::uint64_t>(ReadSegmentPointers(image).entry[kPointerDataOffset], image.size());
    return end < kHeaderSize ? kHeaderSize : end;
}

std::vector<std::uint16_t> CodeWords(ByteView image) {
    std::vector<std::uint16_t> words;
    const std::uint64_t end = CodeEnd(image);
    words.reserve((end - kHeaderSize) / 2);
    for (std::uint64_t at = kHeaderSize; at + 2 <= end; at += 2)
        words.push_back(static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]));
    return words;
}

std::uint64_t WordOffset(std::size_t index) { return kHeaderSize + 2 * static_cast<std::uint64_t>(index); }

// Branch words are aligned by their form alone: the distance changes whenever
// code between a branch and its target grows, and that is checked afterwards
// against the target.
std::uint32_t AlignKey(std::uint16_t word) {
    if (const BranchForm* form = BranchFormOf(static_cast<std::uint8_t>(word >> 8)))
        return 0x10000U | (word & ~form->distanceBits & 0xFFFFU);
    return word;
}

// The word address a branch word leads to, as the assembler encodes it
// (target = own address + distance). AGN counts backwards only.
std::int64_t BranchTarget(std::size_t own, std::uint16_t word) {
    // Only called for words whose key carries the branch bit, so the form lookup yields a form
    // there.
    const BranchForm& form = *BranchFormOf(static_cast<std::uint8_t>(word >> 8));
    const int bits = word & form.distanceBits;
    const int span = form.distanceBits + 1;
    // Example with a distance field of 0xFF: a form that also reaches forward reads 0x7F as +127
    // and 0x80 as -128, while a backward-only form reads 0x10 as 16 - 256 = -240.
    const int distance = form.farthest <= 0 ? bits - span : (bits > form.distanceBits / 2 ? bits - span : bits);
    return static_cast<std::int64_t>(own) + distance;
}

enum class Step : std::uint8_t { Same, Removed, Inserted };

// The shortest edit script between two key sequences (Myers' O(ND) greedy
// walk), after the common ends are cut off. The walk keeps every step's
// frontier to trace the script back, which costs D² memory: beyond
// kMaxDistance the middle is taken as one changed block instead.
constexpr long kMaxDistance = 4096;

std::vector<Step> EditScript(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    // The common head and tail are cut first, so the walk covers only the changed middle. The tail
    // count stops short of the head, so the two never overlap.
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    const long n = static_cast<long>(a.size() - head - tail), m = static_cast<long>(b.size() - head - tail);
    auto A = [&](long i) { return a[head + static_cast<std::size_t>(i)]; };
    auto B = [&](long j) { return b[head + static_cast<std::size_t>(j)]; };

    std::vector<Step> middle;
    std::vector<std::vector<std::int32_t>> trace;  // trace[d][k + d]: furthest x on diagonal k after d steps
    bool found = n == 0 && m == 0;
    // The previous step's frontier: row d - 1 has 2d - 1 entries, and diagonal k sits at index k +
    // d - 1.
    std::vector<std::int32_t> v(3, 0);
    // At the limit of 4096 steps, the kept rows hold (D+1)² entries in all, about 16.8 million
    // int32 values or some 67 MB.
    for (long d = 0; !found && d <= n + m && d <= kMaxDistance; ++d) {
        std::vector<std::int32_t> next(static_cast<std::size_t>(2 * d + 1));
        for (long k = -d; k <= d; k += 2) {
            auto at = [&](long kk) { return v[static_cast<std::size_t>(kk + d - 1)]; };  // the previous step's row
            long x;
            if (d == 0) x = 0;
            else if (k == -d || (k != d && at(k - 1) < at(k + 1))) x = at(k + 1);
            else x = at(k - 1) + 1;
            long y = x - k;
            while (x < n && y < m && A(x) == B(y)) ++x, ++y;
            next[static_cast<std::size_t>(k + d)] = static_cast<std::int32_t>(x);
            if (x >= n && y >= m) found = true;
        }
        trace.push_back(next);
        v = std::move(next);
    }
    if (found) {
        long x = n, y = m;
        // The trace is walked back from the end, applying the forward rule again to tell which
        // neighbour each step came from; the steps are collected in reverse order.
        for (long d = static_cast<long>(trace.size()) - 1; d > 0; --d) {
            const std::vector<std::int32_t>& prev = trace[static_cast<std::size_t>(d - 1)];
            auto at = [&](long kk) { return prev[static_cast<std::size_t>(kk + d - 1)]; };
            const long k = x - y;
            const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
            const long prevK = down ? k + 1 : k - 1;
            const long prevX = at(prevK), prevY = prevX - prevK;
            while (x > prevX && y > prevY) {
                middle.push_back(Step::Same);
                --x, --y;
            }
            middle.push_back(down ? Step::Inserted : Step::Removed);
            x = prevX, y = prevY;
        }
        // Step 0's run starts at the origin, so what is left are equal words.
        while (x > 0 && y > 0) {
            middle.push_back(Step::Same);
            --x, --y;
        }
        std::reverse(middle.begin(), middle.end());
    } else {
        // Beyond the limit, the whole middle counts as removed and then inserted; CompareCodeWords
        // then pairs those words by address column or by order.
        middle.assign(static_cast<std::size_t>(n), Step::Removed);
        middle.insert(middle.end(), static_cast<std::size_t>(m), Step::Inserted);
    }
    std::vector<Step> script(head, Step::Same);
    script.insert(script.end(), middle.begin(), middle.end());
    script.insert(script.end(), tail, Step::Same);
    return script;
}

std::string WordsText(const std::vector<std::uint16_t>& words, const std::vector<std::string>& texts) {
    std::string s;
    // texts must hold at least as many entries as words.
    for (std::size_t i = 0; i < words.size(); ++i) s += (i ? ", " : "") + texts[i] + Format(" (%04X)", words[i]);
    return s;
}

std::vector<std::size_t> LinesOf(const CompiledText& c, std::uint64_t from, std::uint64_t length) {
    std::vector<std::size_t> lines;
    // A zero length still names the line of its one byte. The loop jumps from line to line through
    // the next line's first byte rather than stepping byte by byte, drops repeats of the same line
    // and returns 1-based numbers.
    for (std::uint64_t at = from; at < from + std::max<std::uint64_t>(length, 1);) {
        const std::size_t line = c.LineAt(at);
        if (lines.empty() || lines.back() != line + 1) lines.push_back(line + 1);
        const auto it = std::upper_bound(c.byteLineFrom.begin(), c.byteLineFrom.end(), at);
        if (it == c.byteLineFrom.end()) break;
        at = *it;
    }
    return lines;
}

// The word address a listing line of the listing's word shows in its word column, when it shows one.
std::optional<std::size_t> AddressColumn(const CompiledText& c, std::size_t word) {
    // Finds the line that holds the word the same way LineAt does, but keeps the line's start
    // position so its columns can be read.
    const auto it = std::upper_bound(c.byteLineFrom.begin(), c.byteLineFrom.end(), WordOffset(word));
    if (it == c.byteLineFrom.begin()) return std::nullopt;
    const std::size_t at = c.byteLineAt[static_cast<std::size_t>(it - c.byteLineFrom.begin()) - 1];
    const std::string_view line = c.text.substr(at, LineFrom(c.text, at).end - at);
    const std::size_t close = kWordAddressColumn.at + kWordAddressColumn.width;
    // A closing ']' right after the column is required; a line without it shows no word address.
    if (line.size() <= close || line[close] != ']') return std::nullopt;
    const std::string_view digits = ListingField(line, kWordAddressColumn);
    if (!IsFourHexDigits(digits)) return std::nullopt;
    return static_cast<std::size_t>(std::stoul(std::string(digits), nullptr, 16));
}

void CompareCodeWords(ChangeComparison& cmp) {
    const ByteView oldImage = cmp.base->compiled.result.image, newImage = cmp.compiled.result.image;
    const std::vector<std::uint16_t> a = CodeWords(oldImage), b = CodeWords(newImage);
    // Keys are aligned rather than words, so a branch whose distance changed still lines up with
    // its base word.
    std::vector<std::uint32_t> ka(a.size()), kb(b.size());
    std::transform(a.begin(), a.end(), ka.begin(), AlignKey);
    std::transform(b.begin(), b.end(), kb.begin(), AlignKey);
    const std::vector<Step> script = EditScript(ka, kb);

    // Maps each base word that stayed equal to its index in the listing's code; -1 for words that
    // were removed or paired with a change.
    std::vector<std::int64_t> oldToNew(a.size(), -1);
    std::vector<std::pair<std::size_t, std::size_t>> sameBranches;
    std::vector<ListingChange> code;
    // The entry for base word i replaced by listing word j; its line is the one holding word j.
    auto wordChange = [&](std::size_t i, std::size_t j) {
        ListingChange c;
        c.kind = ChangeKind::Code;
        c.edit = CodeEdit::Changed;
        c.wordAddress = static_cast<std::uint32_t>(i);
        c.baseFirst = i, c.baseCount = 1, c.listingFirst = j, c.listingCount = 1;
        c.id = Format("C%04X", c.wordAddress);
        c.place = Format("word %04X", c.wordAddress);
        c.oldWords = {a[i]}, c.newWords = {b[j]};
        c.oldTexts = {CodeLineText(oldImage, i)}, c.newTexts = {CodeLineText(newImage, j)};
        CodeWordChange w{c.wordAddress, a[i], b[j], c.oldTexts[0], c.newTexts[0], ""};
        c.text = DescribeCodeChange(w);
        c.lines = {cmp.compiled.LineAt(WordOffset(j)) + 1};
        code.push_back(std::move(c));
    };
    // A run of inserted words standing before base word baseFirst, or of removed words from baseFirst on.
    auto run = [&](bool isInsert, std::size_t baseFirst, std::size_t listingFirst, std::size_t count) {
        ListingChange c;
        c.kind = ChangeKind::Code;
        c.edit = isInsert ? CodeEdit::Inserted : CodeEdit::Removed;
        c.baseFirst = baseFirst, c.baseCount = isInsert ? 0 : count;
        c.listingFirst = listingFirst, c.listingCount = isInsert ? count : 0;
        const std::string words = Format("%zu %s", count, count == 1 ? "word" : "words");
        if (isInsert) {
            // An insertion before base word 0 is placed before word 0; any other insertion is
            // named after the base word before it.
            c.atStart = baseFirst == 0;
            c.wordAddress = static_cast<std::uint32_t>(c.atStart ? 0 : baseFirst - 1);
            c.id = Format("I%04X", static_cast<unsigned>(baseFirst));
            const std::string where = Format(c.atStart ? "before %04X" : "after %04X", c.wordAddress);
            c.place = Format(c.atStart ? "before word %04X" : "after word %04X", c.wordAddress);
            for (std::size_t k = 0; k < count; ++k) {
                c.newWords.push_back(b[listingFirst + k]);
                c.newTexts.push_back(CodeLineText(newImage, listingFirst + k));
                c.lines.push_back(cmp.compiled.LineAt(WordOffset(listingFirst + k)) + 1);
            }
            c.text = "code: " + words + " inserted " + where + ": " + WordsText(c.newWords, c.newTexts);
        } else {
            c.wordAddress = static_cast<std::uint32_t>(baseFirst);
            c.id = Format("R%04X", c.wordAddress);
            c.place = count == 1
                          ? Format("word %04X", c.wordAddress)
                          : Format("words %04X-%04X", c.wordAddress, static_cast<unsigned>(c.wordAddress + count - 1));
            for (std::size_t k = 0; k < count; ++k) {
                c.oldWords.push_back(a[baseFirst + k]);
                c.oldTexts.push_back(CodeLineText(oldImage, baseFirst + k));
            }
            // A removed word stands on no line: the line where it was is the one of the word now in its place.
            const std::size_t next = listingFirst < b.size() ? cmp.compiled.LineAt(WordOffset(listingFirst))
                                                             : cmp.compiled.LineAt(CodeEnd(newImage));
            c.lines = {next + 1};
            c.text = "code: " + words + Format(" removed at %04X: ", c.wordAddress) + WordsText(c.oldWords, c.oldTexts);
        }
        code.push_back(std::move(c));
    };
    std::size_t i = 0, j = 0;
    for (std::size_t s = 0; s < script.size();) {
        // Equal steps advance both sides; branch pairs are kept so their targets can be checked
        // afterwards.
        if (script[s] == Step::Same) {
            oldToNew[i] = static_cast<std::int64_t>(j);
            if (ka[i] & 0x10000U) sameBranches.emplace_back(i, j);
            ++i, ++j, ++s;
            continue;
        }
        std::size_t removed = 0, inserted = 0;
        // Gathers the whole gap of removals and insertions between two equal steps.
        for (; s < script.size() && script[s] != Step::Same; ++s) (script[s] == Step::Removed ? removed : inserted)++;
        // A line that still carries the address of one of the gap's base words in its word column was edited
        // in place: it pairs with that word, and the lines around it are inserted or removed. Without such
        // lines the words pair in order.
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (std::size_t k = 0, next = i; k < inserted; ++k) {
            const std::optional<std::size_t> was = AddressColumn(cmp.compiled, j + k);
            if (was && *was >= next && *was < i + removed) {
                pairs.emplace_back(*was, j + k);
                next = *was + 1;
            }
        }
        if (pairs.empty())
            for (std::size_t p = 0; p < std::min(removed, inserted); ++p) pairs.emplace_back(i + p, j + p);
        std::size_t oi = i, nj = j;
        // Example: a gap of base words 5 and 6 against listing words 5, 6 and 7, where word 6's
        // line still shows 0006. Base 5 is removed, listing 5 is inserted before base 6, base 6 is
        // changed to listing 6, and listing 7 is inserted before base 7.
        for (const auto& [pb, pn] : pairs) {
            if (pb > oi) run(false, oi, nj, pb - oi);
            if (pn > nj) run(true, pb, nj, pn - nj);
            wordChange(pb, pn);
            oi = pb + 1, nj = pn + 1;
        }
        // After the last pair, the base's remaining words are removed and the listing's remaining
        // words are inserted before the first base word past the gap.
        if (i + removed > oi) run(false, oi, nj, i + removed - oi);
        if (j + inserted > nj) run(true, i + removed, nj, j + inserted - nj);
        i += removed, j += inserted;
    }

    ListingChange reencoded;
    reencoded.kind = ChangeKind::Folded;
    reencoded.id = "FB";
    for (const auto& [oi, nj] : sameBranches) {
        const std::int64_t oldTarget = BranchTarget(oi, a[oi]), newTarget = BranchTarget(nj, b[nj]);
        // A target inside the base's code maps through oldToNew, which gives -1 when the target
        // word did not stay. A target outside the code shifts by the change in word count: target
        // 300 with 200 base words and 203 listing words maps to 303.
        const std::int64_t mapped =
            oldTarget >= 0 && oldTarget < static_cast<std::int64_t>(a.size())
                ? oldToNew[static_cast<std::size_t>(oldTarget)]
                : oldTarget + static_cast<std::int64_t>(b.size()) - static_cast<std::int64_t>(a.size());
        // A branch whose target no longer matches is reported as a changed word. One that reaches
        // the same word with a new encoding is only listed in the FB entry.
        if (mapped != newTarget) wordChange(oi, nj);
        else if (a[oi] != b[nj]) {
            reencoded.folded.push_back(Format("%04X", static_cast<unsigned>(oi)));
            reencoded.lines.push_back(cmp.compiled.LineAt(WordOffset(nj)) + 1);
        }
    }
    // Places the changes found by the branch check among the gap entries, by base index.
    std::stable_sort(code.begin(), code.end(), [](const ListingChange& x, const ListingChange& y) {
        // An insertion stands before the base word it is numbered by.
        auto rank = [](const ListingChange& c) { return c.edit == CodeEdit::Inserted ? 0 : 1; };
        return x.baseFirst != y.baseFirst ? x.baseFirst < y.baseFirst : rank(x) < rank(y);
    });
    for (ListingChange& c : code) cmp.changes.changes.push_back(std::move(c));
    if (!reencoded.folded.empty()) {
        const std::size_t n = reencoded.folded.size();
        reencoded.place = "branch words";
        reencoded.text =
            Format("%zu branch word%s re-encoded: target and text unchanged, the distance moved with the code", n,
                   n == 1 ? "" : "s");
        cmp.changes.changes.push_back(std::move(reencoded));
    }
}

// Computed by compile: CODE-SIZE counts the words, the file offsets follow the code.
bool Computed(std::uint32_t offset) {
    for (int f = 0; f < kHeaderFieldCount; ++f) {
        const HeaderField& field = HeaderFields()[static_cast<std::size_t>(f)];
        if (field.offset == offset) return f == kFieldFirstPointer || field.holdsFileOffset;
    }
    return false;
}

void CompareHeaderAndData(ChangeComparison& cmp) {
    const ByteView oldImage = cmp.base->compiled.result.image, newImage = cmp.compiled.result.image;
    const GameDiff diff = DiffGames(oldImage, newImage);
    // The change in code length, in bytes.
    const std::int64_t grew =
        static_cast<std::int64_t>(CodeEnd(newImage)) - static_cast<std::int64_t>(CodeEnd(oldImage));
    ListingChange moved;
    moved.kind = ChangeKind::Folded;
    moved.id = "FH";
    for (const HeaderFieldChange& h : diff.header) {
        // The first pointer field counts words, so it is expected to move by half as much as the
        // byte offsets. Example: three more words of code make grew 6, so a word count up by 3 and
        // offset fields up by 6 are folded into FH; any other change stays a header entry.
        const std::int64_t expected = h.offset == HeaderFields()[kFieldFirstPointer].offset ? grew / 2 : grew;
        const std::vector<std::size_t> lines = LinesOf(cmp.compiled, h.offset, h.width);
        if (grew != 0 && h.numeric && Computed(h.offset) &&
            static_cast<std::int64_t>(h.newValue) - static_cast<std::int64_t>(h.oldValue) == expected) {
            moved.folded.push_back(h.name);
            moved.lines.insert(moved.lines.end(), lines.begin(), lines.end());
            continue;
        }
        ListingChange c;
        c.kind = ChangeKind::Header;
        c.id = Format("H%02X", h.offset);
        c.place = h.name;
        c.text = DescribeHeaderChange(h);
        c.lines = lines;
        c.header = h;
        cmp.changes.changes.push_back(std::move(c));
    }
    if (!moved.folded.empty()) {
        moved.place = "header";
        moved.text = "header fields that follow the code's length: ";
        for (std::size_t k = 0; k < moved.folded.size(); ++k) moved.text += (k ? ", " : "") + moved.folded[k];
        cmp.changes.changes.push_back(std::move(moved));
    }
    for (const RegionChange& r : diff.regions) {
        ListingChange c;
        c.kind = ChangeKind::Data;
        // The id uses the first range's base offset, or the region's base start when the region
        // has no ranges.
        c.id = Format("D%06llX", (unsigned long long)(r.ranges.empty() ? r.oldFrom : r.ranges.front().oldOffset));
        c.place = r.name;
        c.text = DescribeRegionChange(r);
        for (const ByteRange& range : r.ranges) {
            const std::vector<std::size_t> lines = LinesOf(cmp.compiled, range.newOffset, range.length);
            c.lines.insert(c.lines.end(), lines.begin(), lines.end());
        }
        c.region = r;
        cmp.changes.changes.push_back(std::move(c));
    }
}

// The comparison proper, once both sides are compiled.
void CompareCompiled(ChangeComparison& cmp) {
    ListingChanges& out = cmp.changes;
    // Without a compiled listing there is nothing to compare, so its compile messages are passed
    // on instead.
    if (!cmp.compiled.result.success) {
        out.messages = cmp.compiled.result.messages;
        return;
    }
    if (!cmp.base->error.empty()) {
        out.baseError = cmp.base->error;
        return;
    }
    out.compiled = true;
    // Reported with the changes, so words the round trip already alters can be told apart from the
    // listing's own edits.
    out.baseWordsNotComingBack = cmp.base->wordsNotComingBack;
    CompareHeaderAndData(cmp);
    CompareCodeWords(cmp);
    // Header, code, data, then what is folded, each in file order.
    std::stable_sort(out.changes.begin(), out.changes.end(),
                     [](const ListingChange& x, const ListingChange& y) { return x.kind < y.kind; });
}

void PrepareBase(ChangeBase& base, ByteView game) {
    // The base keeps its own copy of the game, so the caller's bytes need not outlive it.
    base.game.assign(game.begin(), game.end());
    base.listing = BuildListing(game);
    base.compiled = CompileWithLines(base.listing);
    if (!base.compiled.result.success) {
        base.error = "the base game's own listing does not assemble";
        if (!base.compiled.result.messages.empty())
            base.error += ": " + Cp1252ToUtf8(base.compiled.result.messages.front());
        return;
    }
    const std::vector<std::uint16_t> words = CodeWords(game), back = CodeWords(base.compiled.result.image);
    // Counts, index by index, the base code words the round trip does not give back; words the
    // recompiled image has beyond the base's are not counted.
    for (std::size_t k = 0; k < words.size(); ++k)
        if (k >= back.size() || words[k] != back[k]) ++base.wordsNotComingBack;
}

// The text of a line with its CR LF, from the position where it starts.
std::string LineWithEnd(std::string_view text, std::size_t from) {
    const LineSpan span = LineFrom(text, from);
    // Lines come back with CR LF, so they can be spliced into the listing as whole lines.
    return std::string(text.substr(span.begin, span.end - span.begin)) + "\r\n";
}

// Where the line after the one starting at position from starts; the text's end after the last.
std::size_t NextLineStart(std::string_view text, std::size_t from) {
    const LineSpan span = LineFrom(text, from);
    return span.Last() ? text.size() : span.next;
}

// Data rewrites that share a line become one: each changes only its own
// bytes' digits and keeps every line's length, so the later one's differing
// characters are laid over the earlier one's.
std::vector<ListingEdit> MergeDataEdits(std::string_view listing, std::vector<ListingEdit> edits) {
    // After sorting by start, an edit that overlaps the previous merged one joins it.
    // RewriteDataDigits spans whole lines, so two rewrites that touch one line always overlap
    // there.
    std::sort(edits.begin(), edits.end(), [](const ListingEdit& x, const ListingEdit& y) { return x.begin < y.begin; });
    std::vector<ListingEdit> merged;
    for (ListingEdit& e : edits) {
        if (merged.empty() || e.begin >= merged.back().end) {
            merged.push_back(std::move(e));
            continue;
        }
        ListingEdit& into = merged.back();
        if (e.end > into.end) {
            // The merged text is widened with the listing's own text up to the later edit's end.
            // Every text keeps the listing's lengths, so listing position p sits at index p -
            // into.begin.
            into.text.append(listing.substr(into.end, e.end - into.end));
            into.lineCount = e.firstLine + e.lineCount - into.firstLine;
            into.end = e.end;
        }
        for (std::size_t k = 0; k < e.text.size(); ++k)
            if (e.text[k] != listing[e.begin + k]) into.text[e.begin - into.begin + k] = e.text[k];
    }
    return merged;
}

}  // namespace

std::string_view ChangeKindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::Header: return "header";
        case ChangeKind::Code: return "code";
        case ChangeKind::Data: return "data";
        case ChangeKind::Folded: return "folded";
    }
    return "";
}

std::string ChangeLineText(const ListingChange& c) {
    std::string out = c.id + "  " + std::string(ChangeKindName(c.kind)) + "  " + c.text;
    if (!c.lines.empty()) {
        out += Format("  (line%s %zu", c.lines.size() == 1 ? "" : "s", c.lines.front());
        if (c.lines.size() > 1) out += Format(c.lines.size() == 2 ? ", %zu" : " ... %zu", c.lines.back());
        out += ")";
    }
    return out;
}

std::string ChangesCountText(const ListingChanges& changes) {
    std::size_t folded = 0;
    // Folded entries sum up consequences of other changes and are not counted as changes.
    for (const ListingChange& c : changes.changes) folded += c.kind == ChangeKind::Folded;
    const std::size_t n = changes.changes.size() - folded;
    std::string out = Format("%zu change%s", n, n == 1 ? "" : "s");
    if (folded > 0) out += Format(" and %zu folded entr%s", folded, folded == 1 ? "y" : "ies");
    return out;
}

// The base is returned const and shared, so several comparisons can use one prepared base.
std::shared_ptr<const ChangeBase> PrepareChangeBase(ByteView base) {
    auto prepared = std::make_shared<ChangeBase>();
    PrepareBase(*prepared, base);
    return prepared;
}

std::shared_ptr<const ChangeComparison> CompareWithBase(std::shared_ptr<const ChangeBase> base, std::string listing) {
    auto cmp = std::make_shared<ChangeComparison>();
    cmp->base = std::move(base);
    cmp->ownListing = std::move(listing);
    // The view is taken after the string has reached the heap-held comparison, so the view and
    // compiled.text stay valid as long as the comparison does.
    cmp->listing = cmp->ownListing;
    cmp->compiled = CompileWithLines(cmp->listing);
    CompareCompiled(*cmp);
    return cmp;
}

const ListingChanges& ChangesOf(const ChangeComparison& comparison) { return comparison.changes; }

ListingChanges CompareListing(ByteView base, std::string_view listing) {
    ChangeComparison cmp;
    auto prepared = std::make_shared<ChangeBase>();
    // The base's side needs nothing of the listing's: the two compile at once.
    std::thread baseSide([&] { PrepareBase(*prepared, base); });
    cmp.listing = listing;
    cmp.compiled = CompileWithLines(listing);
    // Joined before the base is used: the thread captures prepared and base by reference, so both
    // must live until this point.
    baseSide.join();
    cmp.base = std::move(prepared);
    CompareCompiled(cmp);
    // The changes are moved out; the comparison and its view of the caller's text end here.
    return std::move(cmp.changes);
}

bool ReversalEdits(const ChangeComparison& cmp, const std::vector<std::string>& ids, std::vector<ListingEdit>& edits,
                   std::string& error) {
    const ListingChanges& changes = cmp.changes;
    if (!changes.compiled) {
        error = changes.baseError.empty() ? "the listing does not assemble" : changes.baseError;
        return false;
    }
    std::set<std::string> wanted;
    // The id "all" selects every entry; every other id must name an existing entry.
    const bool all = std::find(ids.begin(), ids.end(), "all") != ids.end();
    for (const std::string& id : ids) {
        if (id == "all") continue;
        if (std::none_of(changes.changes.begin(), changes.changes.end(),
                         [&](const ListingChange& c) { return c.id == id; })) {
            error = "no change has the id " + id;
            return false;
        }
        wanted.insert(id);
    }
    const std::string_view listing = cmp.listing, baseListing = cmp.base->listing;
    const CompiledText &now = cmp.compiled, &was = cmp.base->compiled;
    const ByteView oldImage = was.result.image;
    std::vector<ListingEdit> data, code;
    // Writes the base image's bytes from oldOffset back into the listing's digits at newOffset,
    // starting the line walk at the line that holds newOffset.
    auto rewrite = [&](std::uint64_t newOffset, std::uint64_t oldOffset, std::uint64_t length) {
        ListingEdit edit;
        if (!RewriteDataDigits(listing, now.lineBytes, newOffset, oldImage.subspan(oldOffset, length), edit, error,
                               now.StartOfByte(newOffset)))
            return false;
        data.push_back(std::move(edit));
        return true;
    };
    // Lines lineCount from the one holding the listing's word index on give way to text.
    auto replaceWordLines = [&](std::size_t word, std::size_t lineCount, std::string text) {
        const DataLineStart at = now.StartOfByte(WordOffset(word));
        std::size_t end = at.at;
        // The replaced span ends at the start of the line lineCount lines further on, or at the
        // text's end.
        for (std::size_t k = 0; k < lineCount; ++k) end = NextLineStart(listing, end);
        code.push_back({at.line, lineCount, at.at, end, std::move(text)});
    };
    auto baseLine = [&](std::size_t word) { return LineWithEnd(baseListing, was.StartOfByte(WordOffset(word)).at); };
    for (const ListingChange& c : changes.changes) {
        if (!all && !wanted.count(c.id)) continue;
        switch (c.kind) {
            case ChangeKind::Folded: break;  // follows from the others
            case ChangeKind::Header:
                // A header field sits at the same offset in both files.
                if (!rewrite(c.header->offset, c.header->offset, c.header->width)) return false;
                break;
            case ChangeKind::Data:
                // Digits can only be rewritten in place, so a region whose length changed cannot
                // be taken back.
                if (c.region->oldLength != c.region->newLength) {
                    error = "the change " + c.id + " cannot be taken back: " + c.region->name + " changed its length";
                    return false;
                }
                for (const ByteRange& r : c.region->ranges)
                    if (!rewrite(r.newOffset, r.oldOffset, r.length)) return false;
                break;
            case ChangeKind::Code:
                if (c.edit == CodeEdit::Changed) {
                    // The listing's one line for the changed word gives way to the base's own line
                    // for its word.
                    replaceWordLines(c.listingFirst, 1, baseLine(c.baseFirst));
                } else if (c.edit == CodeEdit::Inserted) {
                    // Each inserted word's line is replaced by nothing, which deletes it.
                    for (std::size_t k = 0; k < c.listingCount; ++k) replaceWordLines(c.listingFirst + k, 1, "");
                } else {
                    std::string lines;
                    for (std::size_t k = 0; k < c.baseCount; ++k) lines += baseLine(c.baseFirst + k);
                    // Before the line after the word that now stands before the removed ones.
                    ListingEdit edit;
                    if (c.listingFirst == 0) {
                        const DataLineStart first = now.StartOfByte(WordOffset(0));
                        edit.firstLine = first.line, edit.begin = first.at;
                    } else {
                        const DataLineStart before = now.StartOfByte(WordOffset(c.listingFirst - 1));
                        edit.firstLine = before.line + 1, edit.begin = NextLineStart(listing, before.at);
                    }
                    // A zero-length edit, so the base lines are inserted without replacing
                    // anything.
                    edit.end = edit.begin;
                    edit.text = std::move(lines);
                    code.push_back(std::move(edit));
                }
                break;
        }
    }
    // Data rewrites are merged first; the code edits, which replace or insert whole lines, are
    // added as they are.
    edits = MergeDataEdits(listing, std::move(data));
    edits.insert(edits.end(), std::make_move_iterator(code.begin()), std::make_move_iterator(code.end()));
    // In text order; an insertion before a line comes before the line's own replacement.
    std::stable_sort(edits.begin(), edits.end(), [](const ListingEdit& x, const ListingEdit& y) {
        return x.begin != y.begin ? x.begin < y.begin : x.end < y.end;
    });
    return true;
}

bool RevertChanges(ByteView base, std::string_view listing, const ListingChanges& changes,
                   const std::vector<std::string>& ids, std::string& result, std::string& error) {
    // The ids are checked against the entries the caller holds; the comparison is then rebuilt
    // from the base and the listing, so the edits follow the current text.
    for (const std::string& id : ids)
        if (id != "all" && std::none_of(changes.changes.begin(), changes.changes.end(),
                                        [&](const ListingChange& c) { return c.id == id; })) {
            error = "no change has the id " + id;
            return false;
        }
    ChangeComparison cmp;
    cmp.base = PrepareChangeBase(base);
    cmp.listing = listing;
    cmp.compiled = CompileWithLines(listing);
    CompareCompiled(cmp);
    std::vector<ListingEdit> edits;
    if (!ReversalEdits(cmp, ids, edits, error)) return false;
    result = ApplyListingEdits(listing, edits);
    return true;
}

}  // namespace tessaly
