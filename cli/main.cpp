// rkptool: the command line for batch work on game files and listings.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "isa/opcode_table.h"

namespace {

int WriteStdout(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "rkptool: cannot write to standard output\n");
        return 1;
    }
    return 0;
}

int RunOpcodes(bool byWord) {
    const tessaly::OpcodeTables& t = tessaly::Opcodes();
    std::string out;
    if (byWord) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out.reserve(65536 * 36);
        for (int w = 0; w < tessaly::kWordCount; ++w) {
            for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(w >> shift) & 15];
            out += ' ';
            out += tessaly::OpcodeTable(t, static_cast<std::uint16_t>(w));
            out += '\n';
        }
    } else {
        out.reserve(static_cast<std::size_t>(tessaly::SortedOpcodeCount(t)) * 32);
        for (int i = 0; i < tessaly::SortedOpcodeCount(t); ++i) {
            out += tessaly::SortedOpcodes(t, i);
            out += "\r\n";
        }
    }
    return WriteStdout(out);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"rkptool: disassemble, assemble and inspect RKP game files", "rkptool"};
    app.set_version_flag("--version", std::string("rkptool ") + TESSALY_VERSION);
    app.require_subcommand(1);

    bool byWord = false;
    auto* opcodes = app.add_subcommand("opcodes", "Print every legal instruction text in sorted order (CR LF lines)");
    opcodes->add_flag("--by-word", byWord, "Print all 65536 words with their text, one per line, in word order");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::fprintf(stderr, "rkptool: %s (try 'rkptool --help')\n", e.what());
        return 2;
    }

    if (*opcodes) return RunOpcodes(byWord);
    return 2;
}
