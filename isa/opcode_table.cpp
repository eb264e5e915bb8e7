#include "isa/opcode_table.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "io/hex_digits.h"
#include "isa/opcode_families.h"

namespace tessaly {
namespace {

// The legal words in the byte order of their SortedOpcodes entries, computed
// at build time from the same families by opcode_order_gen (a plain sort of
// the entries). Filling the table in this order keeps start-up short; a test
// checks that the entries come out strictly ascending.
constexpr std::uint16_t kSortedWords[] = {
#include "sorted_words.inc"
};

}  // namespace

std::uint16_t SortedEntryWord(std::string_view entry) {
    return static_cast<std::uint16_t>(HexPrefixValue(entry.substr(kSortedTextWidth, 4)));
}

void FormatSortedEntry(const OpcodeTables& t, std::uint16_t word, char* entry) {
    std::string_view text = OpcodeTable(t, word);
    std::memset(entry, ' ', kSortedTextWidth);
    std::memcpy(entry, text.data(), std::min<std::size_t>(text.size(), kSortedTextWidth));
    WriteHexDigits(entry + kSortedTextWidth, word, 4);
}

void BuildOpcodeTables(OpcodeTables& t) {
    FillOpcodeTable(t);
    int count = 0;
    for (std::uint16_t word : kSortedWords)
        FormatSortedEntry(t, word, t.sortedText.data() + (count++) * kSortedEntryWidth);
    t.sortedCount = count;
    std::memset(t.sortedText.data() + count * kSortedEntryWidth, 0,
                t.sortedText.size() - static_cast<std::size_t>(count) * kSortedEntryWidth);
}

const OpcodeTables& Opcodes() {
    static const std::unique_ptr<OpcodeTables> tables = [] {
        auto built = std::make_unique<OpcodeTables>();
        BuildOpcodeTables(*built);
        return built;
    }();
    return *tables;
}

}  // namespace tessaly
