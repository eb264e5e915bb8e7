// The keyword search over the source text and the line jump from a listed
// entry. Texts are single-byte Windows-1252; lines end with CR LF; words
// match whatever their case, as the code page upper-cases them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/message_rows.h"

namespace tessaly {

// A query of nothing but blanks starts no search.
bool IsBlankQuery(std::string_view query);

// The query split at every single blank: consecutive blanks give empty words.
std::vector<std::string_view> SplitSearchWords(std::string_view query);

// "Li:" + line number (at least six digits) + " " + the line.
std::string ListedLineEntry(std::uint64_t lineNumber, std::string_view line);

// One entry per line of the text (split at CR LF) whose upper-case form holds
// the upper-case form of every word; an empty word matches every non-empty
// line. Entries come in line order. Any number of words is accepted.
std::vector<std::string> SearchKeywords(std::string_view query, std::string_view sourceText);
// The same entries as message rows, each about the line it lists.
std::vector<MessageRow> SearchKeywordRows(std::string_view query, std::string_view sourceText);

// The line number an entry names: the digits from its fourth character on
// (leading blanks skipped); 0 when there is no number there.
std::uint64_t ListedLineNumber(std::string_view entry);

// Position of the first character of line k (1-based) when every line ends
// with CR LF; lines past the end of the text count as empty, so the result can
// lie beyond the text. 0 for k of 1 or less.
std::uint64_t LineStartPosition(std::string_view text, std::uint64_t k);

}  // namespace tessaly
