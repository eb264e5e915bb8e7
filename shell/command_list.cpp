/*
 * Sizes the list in a first pass, each entry plus 2 for CR LF, and copies in a second; since the
 * sizes match, every blank the string starts with is overwritten.
 */
#include "shell/command_list.h"

#include <cstring>

namespace tessaly {

std::string CommandListText(const OpcodeTables& tables) {
    const int count = SortedOpcodeCount(tables);
    std::size_t size = 0;
    for (int i = 0; i < count; ++i) size += SortedOpcodes(tables, i).size() + 2;
    std::string text(size, ' ');
    char* out = text.data();
    for (int i = 0; i < count; ++i) {
        const std::string_view entry = SortedOpcodes(tables, i);
        std::memcpy(out, entry.data(), entry.size());
        out += entry.size();
        *out++ = '\r';
        *out++ = '\n';
    }
    return text;
}

}  // namespace tessaly
