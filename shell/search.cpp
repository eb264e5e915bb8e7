#include "shell/search.h"

#include "asm/messages.h"
#include "io/code_page.h"
#include "io/text_lines.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace tessaly {

namespace {

// Position of needle in haystack at or after from; npos if absent.
std::size_t Find(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from > haystack.size() || needle.size() > haystack.size() - from) return std::string_view::npos;
    const void* hit = memmem(haystack.data() + from, haystack.size() - from, needle.data(), needle.size());
    return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - haystack.data()) : std::string_view::npos;
}

}  // namespace

bool IsBlankQuery(std::string_view query) { return query.find_first_not_of(' ') == std::string_view::npos; }

std::vector<std::string_view> SplitSearchWords(std::string_view query) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    for (;;) {
        const std::size_t blank = query.find(' ', start);
        if (blank == std::string_view::npos) {
            words.push_back(query.substr(start));
            return words;
        }
        words.push_back(query.substr(start, blank - start));
        start = blank + 1;
    }
}

std::string ListedLineEntry(std::uint64_t lineNumber, std::string_view line) { return LineMessage(lineNumber, line); }

namespace {

// Hands every matching line to found(line number, line), in order.
template <typename Found>
void ForEachMatchingLine(std::string_view query, std::string_view sourceText, Found found) {
    const std::vector<std::string_view> rawWords = SplitSearchWords(query);
    std::vector<std::string> words;
    words.reserve(rawWords.size());
    for (std::string_view w : rawWords) words.push_back(UpperCp1252(w));

    // The longest word drives the scan: lines without it are skipped whole.
    const auto longest = std::max_element(
        words.begin(), words.end(), [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    const std::string upper = UpperCp1252(sourceText);
    const std::string_view text(upper);

    if (longest->empty()) {
        // Only empty words: every non-empty line matches.
        ForEachLine(text, [&](std::string_view line, std::size_t index) {
            if (!line.empty())
                found(index + 1, sourceText.substr(static_cast<std::size_t>(line.data() - text.data()), line.size()));
            return true;
        });
        return;
    }

    std::uint64_t lineNumber = 1;
    std::size_t lineStart = 0;
    for (;;) {
        const std::size_t hit = Find(text, *longest, lineStart);
        if (hit == std::string_view::npos) return;
        // Move to the line that holds the hit, counting the line breaks passed.
        LineSpan span = LineFrom(text, lineStart);
        while (span.end < hit) {
            lineStart = span.next;
            ++lineNumber;
            span = LineFrom(text, lineStart);
        }
        if (hit < lineStart) continue;  // the hit began inside the line break before this line
        const std::size_t lineEnd = span.end;
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        // A word that holds CR or LF can straddle the line end; then no later
        // hit in this line fits either.
        bool all = hit + longest->size() <= lineEnd;
        for (const std::string& w : words) {
            if (!all) break;
            if (&w == &*longest) continue;
            all = w.empty() ? !line.empty() : line.find(w) != std::string_view::npos;
        }
        if (all) found(lineNumber, sourceText.substr(lineStart, line.size()));
        if (span.Last()) return;
        lineStart = span.next;
        ++lineNumber;
    }
}

}  // namespace

std::vector<std::string> SearchKeywords(std::string_view query, std::string_view sourceText) {
    std::vector<std::string> entries;
    ForEachMatchingLine(query, sourceText, [&](std::uint64_t lineNumber, std::string_view line) {
        entries.push_back(ListedLineEntry(lineNumber, line));
    });
    return entries;
}

std::vector<MessageRow> SearchKeywordRows(std::string_view query, std::string_view sourceText) {
    std::vector<MessageRow> rows;
    ForEachMatchingLine(query, sourceText, [&](std::uint64_t lineNumber, std::string_view line) {
        rows.push_back({ListedLineEntry(lineNumber, line), lineNumber});
    });
    return rows;
}

std::uint64_t ListedLineNumber(std::string_view entry) {
    if (entry.size() <= 3) return 0;
    std::size_t i = 3;
    while (i < entry.size() && entry[i] == ' ') ++i;
    std::uint64_t k = 0;
    for (; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        if (k > (UINT64_MAX - 9) / 10) return UINT64_MAX;  // beyond any text; the caret goes to its end
        k = k * 10 + static_cast<std::uint64_t>(entry[i] - '0');
    }
    return k;
}

std::uint64_t LineStartPosition(std::string_view text, std::uint64_t k) {
    std::uint64_t position = 0;
    std::uint64_t line = 1;
    while (line < k) {
        const LineSpan span = LineFrom(text, static_cast<std::size_t>(position));
        if (span.Last()) {
            // The rest of the text is the last line; later lines are empty.
            const std::uint64_t lastLineEnd = text.size() + 2;
            const std::uint64_t missing = k - line - 1;
            if (missing > (UINT64_MAX - lastLineEnd) / 2) return UINT64_MAX;
            return lastLineEnd + missing * 2;
        }
        position = span.next;
        ++line;
    }
    return position;
}

}  // namespace tessaly
