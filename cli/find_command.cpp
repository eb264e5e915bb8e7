#include "cli/find_command.h"

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <functional>
#include <ostream>

#include "asm/listing_search.h"
#include "cli/cli_support.h"
#include "io/code_page.h"
#include "io/hex_digits.h"
#include "io/text_format.h"
#include "rkp/instruction_search.h"
#include "rkp/source_file.h"

namespace tessaly {
namespace {

// Hits are written as they come, a piece at a time: a pattern such as * has
// a line for every code word of the largest game.
constexpr std::size_t kFindPieceSize = 1 << 20;

struct FindOutput {
    const cli::Streams& io;
    std::string piece;
    bool failed = false;

    void Add(std::string_view text) {
        piece += text;
        if (piece.size() >= kFindPieceSize) Flush();
    }
    void Flush() {
        if (!failed && !piece.empty() && !cli::PrintText(piece, io)) failed = true;
        piece.clear();
    }
};

std::string JsonText(std::string_view text) {
    // Instruction texts are plain ASCII: they need no escape.
    if (std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; }))
        return "\"" + std::string(text) + "\"";
    return nlohmann::ordered_json(std::string(text))
        .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string Counted(std::size_t n, const char* one, const char* many) {
    return Format("%zu %s\n", n, n == 1 ? one : many);
}

// "0002       164  2C00  MOVL    r12,#00H": word address, file offset, word, text.
// Written without printf: a pattern such as * has a line for every code word.
void AddHitLine(std::string& out, const InstructionHit& hit) {
    char head[32];
    WriteHexDigits(head, hit.wordIndex & 0xFFFF, 4);
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, hit.offset);
    const auto length = static_cast<std::size_t>(end - digits);
    const std::size_t width = std::max<std::size_t>(length, 8);
    std::memset(head + 4, ' ', 2 + width - length);
    std::memcpy(head + 6 + width - length, digits, length);
    std::memcpy(head + 6 + width, "  ", 2);
    WriteHexDigits(head + 8 + width, hit.word, 4);
    std::memcpy(head + 12 + width, "  ", 2);
    out.append(head, 14 + width);
    out += hit.text;
    out += '\n';
}

std::string HitJson(const InstructionHit& hit, bool first) {
    return Format(
        "%s    {\n      \"word_address\": \"%04X\",\n      \"offset\": %llu,\n      \"word\": \"%04X\",\n"
        "      \"text\": %s\n    }",
        first ? "" : ",\n", static_cast<unsigned>(hit.wordIndex & 0xFFFF), static_cast<unsigned long long>(hit.offset),
        hit.word, JsonText(hit.text).c_str());
}

// The document's head up to its list, and its end, in the layout the other
// commands' JSON has (two blanks a level).
std::string JsonHead(const std::string& pattern, std::size_t count, const char* list) {
    return Format("{\n  \"pattern\": %s,\n  \"count\": %zu,\n  \"%s\": [", JsonText(pattern).c_str(), count, list);
}

std::string JsonTail(std::size_t count) { return count == 0 ? "]\n}\n" : "\n  ]\n}\n"; }

// Where the hits come from: each(visit) hands every hit's index to visit in
// order, and hitAt makes the hit of an index. The hits of a game are found
// as they are printed, so that none is held: a pattern such as * matches
// every word of whatever a damaged header calls code.
struct HitSource {
    std::function<void(const std::function<void(std::uint64_t)>&)> each;
    std::function<InstructionHit(std::uint64_t)> hitAt;
};

// Text lines and the count, or the document (which names the count first).
int PrintHits(const FindOptions& options, const std::string& pattern, const HitSource& hits, const cli::Streams& io) {
    FindOutput out{io, {}, false};
    std::size_t count = 0;
    if (options.json) {
        hits.each([&](std::uint64_t) { ++count; });
        out.Add(JsonHead(pattern, count, "hits") + (count == 0 ? "" : "\n"));
        count = 0;
    }
    hits.each([&](std::uint64_t index) {
        const InstructionHit hit = hits.hitAt(index);
        if (options.json) out.Add(HitJson(hit, count == 0));
        else AddHitLine(out.piece, hit);
        ++count;
        if (out.piece.size() >= kFindPieceSize) out.Flush();
    });
    out.Add(options.json ? JsonTail(count) : Counted(count, "hit", "hits"));
    out.Flush();
    if (out.failed) return 2;
    return count == 0 ? 1 : 0;
}

int PrintCoveredWords(const FindOptions& options, const std::string& pattern, const WordSet& words,
                      const cli::Streams& io) {
    const OpcodeTables& opcodes = Opcodes();
    const std::size_t count = words.count();
    FindOutput out{io, {}, false};
    if (options.json) out.Add(JsonHead(pattern, count, "words") + (count == 0 ? "" : "\n"));
    std::size_t written = 0;
    for (int w = 0; w < kWordCount; ++w) {
        if (!words[static_cast<std::size_t>(w)]) continue;
        std::string_view text = OpcodeTable(opcodes, static_cast<std::uint16_t>(w));
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        if (options.json)
            out.Add(Format("%s    {\n      \"word\": \"%04X\",\n      \"text\": %s\n    }", written == 0 ? "" : ",\n",
                           w, JsonText(text).c_str()));
        else out.Add(Format("%04X  %.*s\n", w, static_cast<int>(text.size()), text.data()));
        ++written;
    }
    out.Add(options.json ? JsonTail(count) : Counted(count, "word", "words"));
    out.Flush();
    if (out.failed) return 2;
    return count == 0 ? 1 : 0;
}

// The character (counted from 1, a UTF-8 sequence as one) that starts at byte.
std::size_t CharacterNumber(std::string_view text, std::size_t byte) {
    std::size_t n = 1;
    for (std::size_t i = 0; i < byte && i < text.size(); ++i) n += (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    return n;
}

// "rkptool: find: the pattern, character 7: why", the pattern and a mark under the character.
void RefusePattern(const std::string& pattern, const PatternReading& reading, const cli::Streams& io) {
    std::string shown = pattern;
    for (char& c : shown)
        if (c == '\t') c = ' ';
    io.err << Format("rkptool: find: the pattern, character %zu: %s\n", reading.faultAt, reading.fault.c_str());
    if (!TrimBlanks(shown).empty()) io.err << "  " << shown << "\n" << std::string(reading.faultAt + 1, ' ') << "^\n";
    io.err.flush();
}

}  // namespace

CLI::App* AddFindCommand(CLI::App& app, FindOptions& options) {
    auto* find = app.add_subcommand("find",
                                    "Find the code words an instruction pattern matches in a game or a listing "
                                    "(exit 0 found, 1 none, 2 trouble)");
    find->add_option("FILE", options.file, "The game or the listing to search (none with --words)");
    find->add_option("PATTERN", options.pattern, "The instruction pattern (see the manual page rkptool(1))");
    find->add_flag("--words", options.words, "List every word the pattern covers, with its text; no file");
    find->add_flag("--json", options.json, "Print one JSON document (see docs/find-json.md)");
    return find;
}

int RunFindCommand(const FindOptions& options, const cli::Streams& io) {
    // The parser hands the first argument to FILE: with --words it is the pattern.
    if (options.words ? (!options.file || options.pattern) : !options.pattern) {
        io.err << (!options.words ? "rkptool: find: needs a FILE and a PATTERN (or --words PATTERN)\n"
                   : options.file ? "rkptool: find: --words takes the pattern alone, no file\n"
                                  : "rkptool: find: --words needs a PATTERN\n");
        return 2;
    }
    const std::string& pattern = options.words ? *options.file : *options.pattern;
    const PatternReading reading = ReadInstructionPattern(pattern);
    if (!reading.pattern) {
        RefusePattern(pattern, reading, io);
        return 2;
    }
    if (options.words) {
        if (reading.pattern->steps.size() > 1) {
            const PatternReading sequence{std::nullopt, CharacterNumber(pattern, pattern.find(';')),
                                          "a sequence covers runs of words, not single ones; --words takes a "
                                          "pattern of one word"};
            RefusePattern(pattern, sequence, io);
            return 2;
        }
        return PrintCoveredWords(options, pattern, CoveredWords(*reading.pattern), io);
    }

    const std::string& path = *options.file;
    const auto file = cli::ReadFileOrComplain(path, io);
    if (!file) return 2;
    const ByteView bytes = file->view();
    if (HasRkpSignature(bytes)) {
        const HitSource hits{[&](const auto& visit) { ForEachMatch(*reading.pattern, GameCode(bytes), visit); },
                             [&](std::uint64_t i) { return HitAt(bytes, i); }};
        return PrintHits(options, pattern, hits, io);
    }

    // A listing is read as asm reads it, so that the hits are in the game asm would write.
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string readable;
    if (text.find('\t') != std::string_view::npos) text = readable = ExpandTabs(text);
    if (HasBareLineFeed(text)) {
        text = readable = WithCrLfLineEnds(text);
        cli::Complain(io.err, path, "note: lines ending in LF alone were read as CR LF lines");
    }
    const ListingSearch search = FindInListing(*reading.pattern, text);
    if (!search.compiled) {
        for (const std::string& m : search.messages) io.err << Cp1252ToUtf8(m) << "\n";
        io.err.flush();
        return 2;
    }
    const HitSource hits{[&](const auto& visit) {
                             for (std::uint64_t i = 0; i < search.hits.size(); ++i) visit(i);
                         },
                         [&](std::uint64_t i) { return search.hits[i]; }};
    return PrintHits(options, pattern, hits, io);
}

}  // namespace tessaly
