/*
 * Builds plain-text help for one line of a listing: the bit fields and shared texts of an
 * instruction word, the meaning and value of a header field, the region, picture row and colours
 * of a data line, and where a branch lands. MakeListingContext runs first and works out each
 * line's file offset from the map's byte counts, together with the game's regions; every fact
 * builder reads those offsets, so a context has to be made again once the text or map changes.
 * HoverFacts picks the facts by the line's kind, HelpProblems puts the line's fault and an
 * undefined label first, and HelpText joins the two. The table of words sharing one text is built
 * on first use and kept.
 */
#include "editor/hover_facts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

#include "asm/assembler.h"
#include "editor/line_notes.h"
#include "editor/line_style.h"
#include "io/code_page.h"
#include "io/text_format.h"
#include "isa/opcode_families.h"
#include "isa/opcode_table.h"
#include "rkp/rkp_format.h"

namespace tessaly {
namespace {

// Indexed by instruction word: lowest holds the first word of the sorted run whose text equals
// this word's, and count holds that run's length; a word absent from the sorted list keeps count
// 0.
struct SharedTable {
    std::array<std::uint16_t, kWordCount> lowest{};
    std::array<std::uint16_t, kWordCount> count{};
};

// Words with equal text stand next to each other in the sorted list, lowest first.
const SharedTable& Shared() {
    // Built on the first call only and kept until the program ends; later calls return the same
    // table.
    static const std::unique_ptr<SharedTable> table = [] {
        auto t = std::make_unique<SharedTable>();
        const OpcodeTables& o = Opcodes();
        const int n = SortedOpcodeCount(o);
        // Walks the sorted list one run at a time: j stops at the first entry whose text differs,
        // so entries i..j-1 share a text, and each of their words gets the run's first word and
        // the count j - i. For a run of three entries, all three words get count 3.
        for (int i = 0; i < n;) {
            int j = i + 1;
            const std::string_view text = SortedOpcodes(o, i).substr(0, kSortedTextWidth);
            while (j < n && SortedOpcodes(o, j).substr(0, kSortedTextWidth) == text) ++j;
            const std::uint16_t lowest = SortedEntryWord(SortedOpcodes(o, i));
            for (int k = i; k < j; ++k) {
                const std::uint16_t w = SortedEntryWord(SortedOpcodes(o, k));
                t->lowest[w] = lowest;
                t->count[w] = static_cast<std::uint16_t>(j - i);
            }
            i = j;
        }
        return t;
    }();
    return *table;
}

// Prints the word's 16 bits from the highest down, with a blank after every fourth: CF00 gives
// "1100 1111 0000 0000".
std::string Binary(std::uint16_t word) {
    std::string out;
    for (int bit = 15; bit >= 0; --bit) {
        out.push_back(word >> bit & 1 ? '1' : '0');
        if (bit % 4 == 0 && bit != 0) out.push_back(' ');
    }
    return out;
}

std::string_view Mnemonic(std::string_view text) { return text.substr(0, text.find(' ')); }

// Splits the text after the first blank into operands at each comma; the pieces are not trimmed,
// and a text without a blank has no operands.
std::vector<std::string_view> Operands(std::string_view text) {
    std::vector<std::string_view> out;
    const std::size_t blank = text.find(' ');
    if (blank == std::string_view::npos) return out;
    std::string_view rest = TrimBlanks(text.substr(blank));
    // An empty rest yields no operands at all; otherwise the last piece runs to the text's end,
    // and start then passes the size, which ends the loop.
    for (std::size_t start = 0; start <= rest.size() && !rest.empty();) {
        std::size_t comma = rest.find(',', start);
        if (comma == std::string_view::npos) comma = rest.size();
        out.push_back(rest.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Sorts an operand by its first characters: "LB:" is a branch offset; '%', 'r' or a 'c' with an
// underscore is a register; '[' is an index; anything else, the empty operand too, is an
// immediate.
std::string_view OperandKind(std::string_view operand) {
    if (operand.starts_with("LB:")) return "offset";
    const char c = operand.empty() ? ' ' : operand[0];
    if (c == '%' || c == 'r' || (c == 'c' && operand.find('_') != std::string_view::npos)) return "register";
    if (c == '[') return "index";
    return "immediate";
}

// Which bits make each operand: flipping a bit that changes only operand k
// belongs to operand k; one that changes the mnemonic is part of the operation.
std::string FieldFacts(std::uint16_t word) {
    const OpcodeTables& o = Opcodes();
    const std::string_view text = OpcodeTable(o, word);
    const std::vector<std::string_view> operands = Operands(text);
    std::array<int, 16> owner{};  // -2 operation, -1 not read, k operand
    for (int bit = 0; bit < 16; ++bit) {
        const std::uint16_t other = static_cast<std::uint16_t>(word ^ (1u << bit));
        const std::string_view t = OpcodeTable(o, other);
        // The same text means the bit is ignored (-1); an illegal neighbour, another mnemonic or
        // another operand count puts the bit in the operation (-2).
        if (t == text) owner[static_cast<std::size_t>(bit)] = -1;
        else if (!IsLegalWord(o, other) || Mnemonic(t) != Mnemonic(text) || Operands(t).size() != operands.size())
            owner[static_cast<std::size_t>(bit)] = -2;
        else {
            // The bit is an operand's when it changes that operand alone and
            // keeps its kind: r1 becoming +1 means another form, not another register.
            const std::vector<std::string_view> ops = Operands(t);
            // When no operand differs (count 0), the short-circuit keeps changed = -1 from being
            // used as an index, and the bit goes to the operation; two or more differing operands
            // send it there too.
            int changed = -1, count = 0;
            for (std::size_t k = 0; k < ops.size(); ++k)
                if (ops[k] != operands[k]) changed = static_cast<int>(k), ++count;
            const bool sameKind = count == 1 && OperandKind(ops[static_cast<std::size_t>(changed)]) ==
                                                    OperandKind(operands[static_cast<std::size_t>(changed)]);
            owner[static_cast<std::size_t>(bit)] = sameKind ? changed : -2;
        }
    }
    std::string out;
    // Walks from bit 15 down and joins each run of neighbouring bits with the same owner into one
    // line: owner -2 on bits 15 to 12 prints "bits 15-12: operation". A field whose bits are not
    // next to each other gets one line per piece.
    for (int bit = 15; bit >= 0;) {
        int low = bit;
        while (low > 0 && owner[static_cast<std::size_t>(low - 1)] == owner[static_cast<std::size_t>(bit)]) --low;
        const int who = owner[static_cast<std::size_t>(bit)];
        std::string what = who == -2 ? "operation" : who == -1 ? "not read" : "";
        if (who >= 0) {
            std::string_view operand = operands[static_cast<std::size_t>(who)];
            // A branch shows its distance, not the blanks where the listing puts the target.
            if (operand.starts_with("LB:") && operand.find('(') != std::string_view::npos)
                operand = operand.substr(operand.find('('));
            // The kind is taken from the listed operand before the cut to the bracket, so a branch
            // still reads as an offset.
            what = std::string(OperandKind(operands[static_cast<std::size_t>(who)])) + " " + std::string(operand);
        }
        out += bit == low ? Format("  bit %d: ", bit) : Format("  bits %d-%d: ", bit, low);
        out += what + "\n";
        bit = low - 1;
    }
    return out;
}

// Upper-case hex padded with zeros to digits places: Hex(0xCF00, 4) is "CF00" and Hex(0x1F, 4) is
// "001F".
std::string Hex(std::uint64_t v, int digits) { return Format("%0*llX", digits, static_cast<unsigned long long>(v)); }

// The data bytes after "&H", as the assembler copies them.
std::vector<std::uint8_t> DataBytes(std::string_view line) {
    const std::size_t amp = line.find("&H");
    if (amp == std::string_view::npos) return {};
    // A fresh state on each call, so only this line's bytes land in OutputImage.
    CompileState state;
    AssembleDataLine(state, line.substr(amp), 1);  // without the "ADR:", which would write into the header
    return std::vector<std::uint8_t>(state.OutputImage.begin(), state.OutputImage.end());
}

// Asks ListedLines for the one line and drops what precedes its first blank; a listed line without
// a blank gives an empty string, as does a line for which ListedLines returns nothing.
std::string LineTextAt(std::string_view text, std::size_t index) {
    std::vector<std::string> listed = ListedLines(text, {index});
    if (listed.empty()) return {};
    const std::size_t blank = listed[0].find(' ');
    return blank == std::string::npos ? std::string{} : listed[0].substr(blank + 1);
}

std::string HeaderFacts(const ListingContext& c, std::uint64_t offset, std::string_view lineText) {
    const std::vector<std::uint8_t> bytes = DataBytes(lineText);
    // The field the line's first byte lies in.
    const HeaderField* meaning = nullptr;
    // Every field is tried, and the last one in the list that covers offset wins; a field covers
    // offset .. offset + width - 1.
    for (const HeaderField& f : HeaderFields())
        if (f.offset <= offset && offset < f.offset + f.width) meaning = &f;
    std::string out = Format("Header field at offset %llu (%02llXh)", static_cast<unsigned long long>(offset),
                             static_cast<unsigned long long>(offset));
    // A label is added only for a field that starts exactly at offset, so a line beginning inside
    // a field shows the meaning but no label.
    for (const HeaderField& f : HeaderFields())
        if (f.offset == offset) out += ": " + std::string(TrimBlanks(f.label));
    out += "\n";
    if (meaning) out += std::string(meaning->meaning) + "\n";
    if (bytes.size() == 2 || bytes.size() == 4) {
        std::uint64_t v = 0;
        // The bytes are read lowest first: 34 12 gives 0x1234, shown as "4660 (1234h)".
        for (std::size_t i = bytes.size(); i-- > 0;) v = v << 8 | bytes[i];
        out += Format("Value: %llu (%sh)\n", static_cast<unsigned long long>(v),
                      Hex(v, static_cast<int>(2 * bytes.size())).c_str());
        // A zero value is taken as no pointer and is not looked up; any other value is placed
        // among the game's regions, and one beyond them reads as past the end.
        if (meaning && meaning->holdsFileOffset && v != 0) {
            const std::optional<MapRegion> r = RegionAt(c.game, v);
            out += r ? "Points into: " + RegionName(*r) + "\n" : std::string("Points past the end of the file\n");
        }
    } else if (!bytes.empty()) {
        std::string shown;
        for (std::uint8_t b : bytes) shown.push_back(b >= 0x20 && b < 0x7F ? static_cast<char>(b) : '.');
        out += "Text: \"" + shown + "\"\n";
    }
    return out;
}

std::string DataFacts(const ListingContext& c, std::size_t line, std::string_view lineText) {
    const std::uint64_t offset = c.offsets[line];
    // Header lines that carry no bytes fall through to the general region facts below.
    if (offset < kHeaderSize && c.map->lines[line].bytes > 0) return HeaderFacts(c, offset, lineText);
    std::string out = Format("File offset %llu (0x%06llX)\n", static_cast<unsigned long long>(offset),
                             static_cast<unsigned long long>(offset));
    const GameMap& game = c.game;
    const std::optional<MapRegion> region = RegionAt(game, offset);
    if (!region) return out + "Past the end of the file\n";
    const MapRegion& r = *region;
    // A picture's rows: 60 pixels in the icon, SCREEN-WIDTH in a screen image.
    const std::uint64_t rowBytes = r.kind == RegionKind::Icon          ? kIconRowSize
                                   : r.kind == RegionKind::ScreenImage ? 2ull * game.screenWidth
                                                                       : 0;
    const bool pixels = rowBytes != 0;
    out += RegionName(r);
    // Rows count from 1: with rowBytes 640, an offset 1300 bytes into the region lies in row 1300
    // / 640 + 1 = 3.
    if (pixels) out += Format(", row %llu", static_cast<unsigned long long>((offset - r.offset) / rowBytes + 1));
    out += "\n";
    if (r.kind == RegionKind::EndMark) out += "The end mark \"ROCK\" (52 4F 43 4B)\n";
    if (pixels) {
        const std::vector<std::uint8_t> bytes = DataBytes(lineText);
        std::string colours;
        // Pixels are read as 16-bit words, high byte first, unlike the header's values; eight are
        // shown to a line, and an odd last byte is left out.
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const std::uint16_t w = static_cast<std::uint16_t>(bytes[i] << 8 | bytes[i + 1]);
            if (!colours.empty()) colours += (i / 2) % 8 == 0 ? "\n  " : " ";
            if (w == kTransparentPixel) colours += "transparent";
            else {
                const Rgb c = PixelColour(w);
                colours += Format("#%02X%02X%02X", c.r, c.g, c.b);
            }
        }
        if (!colours.empty()) out += "Colours:\n  " + colours + "\n";
    }
    return out;
}

std::string BranchFacts(const ListingContext& c, std::size_t line) {
    const SourceMap& map = *c.map;
    const LineFacts& f = map.lines[line];
    const std::string name = LabelKeyName(f.reference);
    // Without a target, either the label is undefined or the referenced word address has no
    // instruction; RefersToUndefinedLabel picks the message.
    const auto target = FollowBranch(map, line);
    if (!target) {
        return RefersToUndefinedLabel(map, line) ? "Branch to label " + name + ": no line defines it\n"
                                                 : "Branch to word address " + name + ": no instruction word there\n";
    }
    // Both addresses come from the context's file offsets, so the distance follows compile's
    // layout of the text as it stands; only the low 16 bits of the target address are printed,
    // while the distance keeps its sign, such as "+5" or "-3".
    const std::int64_t own = WordAddressAt(c.offsets[line]);
    const std::int64_t to = WordAddressAt(c.offsets[*target]);
    std::string out = "Branch target: ";
    // The user's name of the target says more than its address; a text without notes reads as it always did.
    if (const LineNote* named = c.notes ? NoteOnLine(*c.notes, *target, NoteKind::Name) : nullptr)
        out += named->text + ", ";
    out += Format("word address %04llX", static_cast<unsigned long long>(to & 0xFFFF));
    if (map.lines[*target].definition != 0) out += ", label L:" + LabelKeyName(map.lines[*target].definition);
    out += Format(", line %llu, offset %+lld words\n", static_cast<unsigned long long>(*target + 1),
                  static_cast<long long>(to - own));
    out += "  " + LineTextAt(c.text, *target) + "\n";
    return out;
}

}  // namespace

std::string_view FamilyName(std::uint16_t word) {
    const OpcodeTables& o = Opcodes();
    if (!IsLegalWord(o, word)) return "no instruction (illegal word)";
    return InstructionFamilyName(static_cast<std::uint8_t>(word >> 8));
}

SharedText SharedTextOf(std::uint16_t word) {
    const SharedTable& t = Shared();
    if (t.count[word] == 0) return {1, 0xCF00};  // an illegal word comes back as NOP
    return {t.count[word], t.lowest[word]};
}

std::string WordFacts(std::uint16_t word) {
    const OpcodeTables& o = Opcodes();
    std::string out = Format("Word %04X = %s\n", word, Binary(word).c_str());
    out += "Family: " + std::string(FamilyName(word)) + "\n";
    // An illegal word stops after its family: it has no text, fields or shared words.
    if (!IsLegalWord(o, word)) return out + "Compile writes NOP (CF00) for it\n";
    out += "Text: " + std::string(TrimBlanks(OpcodeTable(o, word))) + "\n";
    out += FieldFacts(word);
    const SharedText shared = SharedTextOf(word);
    if (shared.count > 1)
        out += Format("%d words share this text; all come back as %04X\n", shared.count, shared.lowest);
    return out;
}

ListingContext MakeListingContext(std::string_view text, const SourceMap& map) {
    // offsets gets one entry per line plus the total: byte counts 4, 0, 2 give 0, 4, 4, 6, so a
    // line's offset is the sum of the bytes before it. notes stays null here; a caller sets it to
    // have branches name their targets.
    ListingContext c{text, &map, ListingMap(text, map), {}};
    c.offsets.reserve(map.lines.size() + 1);
    std::uint64_t offset = 0;
    for (const LineFacts& f : map.lines) {
        c.offsets.push_back(offset);
        offset += f.bytes;
    }
    c.offsets.push_back(offset);
    return c;
}

std::string HelpText(std::string_view text, const SourceMap& map, std::size_t line, std::string_view lineText,
                     bool withProblem) {
    return HelpText(MakeListingContext(text, map), line, lineText, withProblem);
}

std::string HoverFacts(std::string_view text, const SourceMap& map, std::size_t line, std::string_view lineText) {
    return HoverFacts(MakeListingContext(text, map), line, lineText);
}

std::string HelpText(const ListingContext& c, std::size_t line, std::string_view lineText, bool withProblem) {
    return HelpProblems(c, line, lineText, withProblem) + HoverFacts(c, line, lineText);
}

std::string HelpProblems(const ListingContext& c, std::size_t line, std::string_view lineText, bool withProblem) {
    const SourceMap& map = *c.map;
    std::string help;
    const int number = static_cast<int>(line + 1);
    // CheckLine runs on every call, but its message is added only when withProblem is set; the
    // undefined label is reported either way. Line numbers in the messages are 1-based.
    if (const std::optional<LineProblem> problem = CheckLine(lineText); problem && withProblem)
        help += TaggedMessage(number, problem->message) + "\n";
    if (RefersToUndefinedLabel(map, line))
        help += TaggedMessage(number, "Label:" + LabelKeyName(map.lines[line].reference) + " NICHT DEFINIERT!") + "\n";
    return help;
}

std::string NoteFacts(const ListingNotes& notes, std::size_t line) {
    std::string out;
    for (const LineNote* note : NotesOnLine(notes, line)) {
        switch (note->kind) {
            case NoteKind::Name: out += "Name: "; break;
            case NoteKind::Comment: out += "Comment: "; break;
            case NoteKind::DataComment:
                // A data comment on the line's first byte reads like a plain comment; on a later
                // byte, its position is named.
                out += note->byteInLine == 0 ? std::string("Comment: ")
                                             : Format("Comment on byte +%u: ", note->byteInLine);
                break;
        }
        out += note->text + "\n";
    }
    return out;
}

std::string HoverFacts(const ListingContext& c, std::size_t line, std::string_view lineText) {
    const SourceMap& map = *c.map;
    // A line the map has no entry for gives nothing.
    if (line >= map.lines.size()) return {};
    const LineFacts& f = map.lines[line];
    std::string out;
    switch (f.kind) {
        // Data lines return at once, so a label defined on a data line gets no count of its
        // branches.
        case LineKind::Data: return DataFacts(c, line, lineText);
        case LineKind::Invalid:
            if (auto problem = CheckLine(lineText)) out = problem->message + "\n";
            break;
        case LineKind::Word: {
            out = Format("Word address %04llX\n",
                         static_cast<unsigned long long>(WordAddressAt(c.offsets[line]) & 0xFFFF));
            std::uint16_t word = f.word;
            if (f.reference != 0) {
                // The offset field as compile fills it in.
                if (auto target = FollowBranch(map, line)) {
                    // Fills the offset field as compile does. For high byte 00 or 10, the top four
                    // bits stay and the low 12 take the distance; otherwise the high byte stays
                    // and the low 8 bits take it. High byte 10 with a distance of -3 (FFFD) gives
                    // 1FFD; high byte 20 with +5 gives 2005. Without a target, the map's word is
                    // kept.
                    const std::int64_t distance = WordAddressAt(c.offsets[*target]) - WordAddressAt(c.offsets[line]);
                    const std::uint16_t x = static_cast<std::uint16_t>(distance & 0xFFFF);
                    const std::uint8_t h = static_cast<std::uint8_t>(word >> 8);
                    word = h == 0x00 || h == 0x10 ? static_cast<std::uint16_t>((h << 8 & 0xF000) | (x & 0x0FFF))
                                                  : static_cast<std::uint16_t>(h << 8 | (x & 0xFF));
                }
            }
            out += WordFacts(word);
            // The word the listing was made from, when compile writes another.
            if (std::size_t amp = lineText.rfind("&H"); amp != std::string_view::npos && amp + 6 <= lineText.size()) {
                // Only the last "&H" with four characters after it counts, and they must all be
                // hex digits; the comparison is made in upper case, so "cf00" agrees with CF00.
                const std::string_view listed = lineText.substr(amp + 2, 4);
                if (std::all_of(listed.begin(), listed.end(),
                                [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }) &&
                    UpperCp1252(listed) != Hex(word, 4))
                    out += "The listing shows word " + std::string(listed) + "; compile writes " + Hex(word, 4) + "\n";
            }
            if (f.reference != 0) out += BranchFacts(c, line);
            break;
        }
        case LineKind::Other: break;
    }
    // A word, invalid or other line that defines a label ends with the count of branches that
    // reach it.
    if (f.definition != 0) {
        const std::size_t count = BranchCountTo(map, line);
        out += Format("Label L:%s: reached by %llu branch%s\n", LabelKeyName(f.definition).c_str(),
                      static_cast<unsigned long long>(count), count == 1 ? "" : "es");
    }
    return out;
}

}  // namespace tessaly
