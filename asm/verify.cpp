/*
 * Assembles a game's listing again and compares the result with the game file, reporting each
 * difference as a line of text. The listing is streamed piece by piece into the compiler rather
 * than held whole. Code words between the header and the data offset are compared in pairs and,
 * where the assembler's rules account for a change, given a reason; elsewhere differing bytes are
 * grouped into runs. The report is capped in length and ends with any difference in size.
 */
#include "asm/verify.h"

#include <algorithm>
#include <cstdio>

#include "asm/assembler.h"
#include "io/code_page.h"
#include "io/text_format.h"
#include "io/text_lines.h"
#include "isa/opcode_table.h"
#include "rkp/listing.h"

namespace tessaly {
namespace {

// Cap on report lines: once reached, the scan stops and one closing line says more were left out.
constexpr std::size_t kMaxDifferenceLines = 1000;

}  // namespace

VerifyReport VerifyGame(ByteView file) {
    VerifyReport report;
    // The listing goes to the assembler piece by piece, never held whole.
    SourceCompile compile;
    StartCompile(compile, 2 * file.size());  // reserves about the file's size for the image
    StreamListing(file, [&](std::string_view piece) {
        // Each piece holds whole lines, each with its CR LF.
        for (std::size_t start = 0; start < piece.size() && !compile.tooLong;) {
            const LineSpan line = LineFrom(piece, start);
            CompileSourceLine(compile, piece.substr(line.begin, line.end - line.begin));
            start = line.next;
        }
        return !compile.tooLong;
    });
    CompileSourceLine(compile, "");  // after the last CR LF
    CompileResult result = FinishCompile(compile);
    std::vector<std::string> lines;

    // A failed compile is still compared: its messages lead the report, and whatever image it
    // holds, possibly empty, is checked below.
    if (!result.success) {
        lines.push_back("the listing does not assemble:");
        for (const std::string& m : result.messages) lines.push_back("  " + Cp1252ToUtf8(m));
    }

    const Bytes& image = result.image;
    const OpcodeTables& t = Opcodes();
    // The code area ends at the data offset recorded in the original file's pointers, not in the
    // rebuilt image.
    const std::uint64_t dataOffset = ReadSegmentPointers(file).entry[kPointerDataOffset];
    const std::uint64_t common = std::min<std::uint64_t>(image.size(), file.size());
    for (std::uint64_t at = 0; at < common && lines.size() < kMaxDifferenceLines;) {
        // A code word starts on an even distance from the header and lies wholly before both the
        // data offset and the end of the shorter input.
        const bool inCode =
            at >= kHeaderSize && at + 2 <= dataOffset && at + 2 <= common && (at - kHeaderSize) % 2 == 0;
        if (inCode) {
            auto was = static_cast<std::uint16_t>(file[at] << 8 | file[at + 1]);
            auto now = static_cast<std::uint16_t>(image[at] << 8 | image[at + 1]);
            if (was != now) {
                std::string why;
                // An illegal original word rebuilds as NOP; a legal one whose table text a lower
                // word shares rebuilds as that lower word; any other change gets no reason.
                if (!IsLegalWord(t, was)) why = " (illegal word: comes back as NOP)";
                else if (OpcodeTable(t, was) == OpcodeTable(t, now) && now < was)
                    why = " (shared text: comes back as the lowest word)";
                lines.push_back(
                    Format("offset %06llXH: word %04X came back as %04X", (unsigned long long)at, was, now) + why);
            } else if ((was >> 8) >= 0x4C && (was >> 8) <= 0x4F && (was & 0xFF) == 0) {
                lines.push_back(
                    Format("offset %06llXH: loop word %04X has offset byte 00 (-256), which the assembler refuses",
                           (unsigned long long)at, was));
            }
            at += 2;
            continue;
        }
        if (file[at] == image[at]) {
            ++at;
            continue;
        }
        std::uint64_t end = at;
        while (end < common && file[end] != image[end] && !(end >= kHeaderSize && end < dataOffset)) ++end;
        // At an odd or partial word inside the code area the run loop stops at once, so one byte
        // is taken to keep the scan moving.
        if (end == at) end = at + 1;
        lines.push_back(
            Format("offset %06llXH: %llu byte(s) differ", (unsigned long long)at, (unsigned long long)(end - at)));
        at = end;
    }
    if (lines.size() >= kMaxDifferenceLines) lines.push_back("(more differences left out)");
    // The size note is written only when an image was produced at all.
    if (!result.image.empty() && image.size() != file.size()) {
        if (image.size() < file.size())
            lines.push_back(
                Format("the listing leaves out the last %llu byte(s) of the file (after \"ROCK\" or past its pointers)",
                       (unsigned long long)(file.size() - image.size())));
        else
            lines.push_back(
                Format("the assembled file is %llu byte(s) longer", (unsigned long long)(image.size() - file.size())));
    }

    // Any line, including the compile messages, makes the report not identical.
    report.identical = lines.empty();
    if (report.identical) report.text = "identical\n";
    for (const std::string& l : lines) report.text += l + "\n";
    return report;
}

}  // namespace tessaly
