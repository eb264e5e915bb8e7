// Writes a copy of a game's listing with scattered edits, the input of the
// changes benchmark: instructions rewritten, lines inserted and removed in
// pairs close together (so that no branch is pushed out of its range), and
// hex digits of data lines changed. The result must assemble; the program
// checks that it does.
//
//   make_changed_listing LISTING OUTPUT [EDITS]     (default 1000 edits)

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "asm/assembler.h"
#include "bench/random.h"
#include "io/output_file.h"
#include "io/text_lines.h"
#include "rkp/listing_columns.h"

namespace {

constexpr const char* kProgram = "make_changed_listing";

using tessaly::bench::Below;
using tessaly::bench::Random;

// Padded to the width of the text column, so that nothing of the old text stays.
constexpr std::string_view kRewritten = "SUB     r2,r3                 ";

bool IsCodeLine(const std::string& line) {
    return line.size() > tessaly::kTextColumn.at && line.find("DATA]") == std::string::npos &&
           line[tessaly::kWordAddressColumn.at + tessaly::kWordAddressColumn.width] == ']';
}
bool HasLabel(const std::string& line) {
    return tessaly::ListingField(line, tessaly::kLabelFieldColumn).find("L:") != std::string_view::npos;
}
bool IsBranch(const std::string& line) {
    return tessaly::ListingField(line, tessaly::kTextColumn).find("LB:") != std::string_view::npos;
}

std::string Changed(const std::string& listing, int edits) {
    std::vector<std::string> lines;
    tessaly::ForEachLine(listing, [&](std::string_view line, std::size_t) {
        lines.emplace_back(line);
        return true;
    });
    std::vector<std::size_t> code, data;
    for (std::size_t i = 32; i < lines.size(); ++i) {
        if (IsCodeLine(lines[i])) code.push_back(i);
        else if (lines[i].find("DATA]") != std::string::npos && lines[i].find("&H") != std::string::npos)
            data.push_back(i);
    }
    if (code.size() < 16 || data.empty()) throw std::runtime_error("the listing has too little code or data");
    Random r{0x9E3779B97F4A7C15ull};
    std::vector<std::string> inserted(lines.size());  // a line to write after line i
    std::vector<bool> removed(lines.size()), touched(lines.size());
    // Every edit lands on a line no other edit touched, so that none undoes another.
    for (int made = 0, attempt = 0; made < edits; ++attempt) {
        if (attempt > 100 * edits + 1000) throw std::runtime_error("the listing has too few places to edit");
        const std::size_t c = static_cast<std::size_t>(Below(r, static_cast<int>(code.size() - 8)));
        const std::size_t line = code[c];
        if (attempt % 10 == 0 && made + 2 <= edits) {  // an inserted line, and a removed one three words later
            const std::size_t gone = code[c + 3];
            if (touched[line] || touched[gone] || HasLabel(lines[gone])) continue;
            inserted[line] = "                                 ADD     r1,r2";
            removed[gone] = touched[line] = touched[gone] = true;
            made += 2;
        } else if (attempt % 2 == 0) {  // an instruction rewritten
            if (touched[line] || IsBranch(lines[line])) continue;
            lines[line].replace(tessaly::kTextColumn.at, tessaly::kTextColumn.width, kRewritten);
            touched[line] = true;
            ++made;
        } else {  // a byte of data
            const std::size_t at = data[static_cast<std::size_t>(Below(r, static_cast<int>(data.size())))];
            std::string& d = lines[at];
            const std::size_t digit = d.find("&H") + 2;
            if (touched[at] || digit + 2 > d.size() || d[digit] == ' ') continue;
            d[digit] = d[digit] == 'F' ? '0' : 'F';
            touched[at] = true;
            ++made;
        }
    }
    std::string out;
    out.reserve(listing.size() + 64 * static_cast<std::size_t>(edits));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!removed[i]) out += lines[i] + (i + 1 < lines.size() ? "\r\n" : "");
        if (!inserted[i].empty()) out += inserted[i] + "\r\n";
    }
    const tessaly::CompileResult result = tessaly::CompileSource(out);
    if (!result.success)
        throw std::runtime_error("the edited listing does not assemble: " +
                                 (result.messages.empty() ? std::string("?") : result.messages.front()));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s LISTING OUTPUT [EDITS]\n", kProgram);
        return 2;
    }
    try {
        const int edits = argc == 4 ? std::stoi(argv[3]) : 1000;
        if (edits < 0) throw std::invalid_argument("EDITS must not be negative");
        std::ifstream in(argv[1], std::ios::binary);
        if (!in) return tessaly::output::Fail(kProgram, argv[1], "cannot open");
        const std::string listing(std::istreambuf_iterator<char>(in), {});
        const std::string out = Changed(listing, edits);
        return tessaly::output::WriteWhole(kProgram, argv[2], tessaly::Bytes(out.begin(), out.end()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", kProgram, e.what());
        return 1;
    }
}
