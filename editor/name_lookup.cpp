/*
 * Links note names to listing lines and back, for go-to, "Who branches here" and completing a
 * branch's target. Lookups read the notes' Name records together with the SourceMap's per-line
 * facts. A name is matched exactly first, through LineOfName, and then with letter case ignored
 * through UpperCp1252. NamedTargets turns each named line into the label a branch would write,
 * following compile's first-definition rule. BranchTargetAt, MatchingTargets and WithBranchTarget
 * then find the target under the caret, filter the targets by what is typed, and write the chosen
 * label into the instruction field.
 */
#include "editor/name_lookup.h"

#include <algorithm>
#include <unordered_map>

#include "editor/instruction_chart.h"
#include "io/code_page.h"
#include "io/text_format.h"
#include "rkp/listing_columns.h"

namespace tessaly {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) { return UpperCp1252(a) == UpperCp1252(b); }

bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

// Commas between names and " and " before the last: {"A","B","C"} gives "A, B and C", one name
// gives itself alone, and none gives an empty string.
std::string Joined(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i)
        out += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return out;
}

// The word address a named line's branches may give, when it is one.
std::optional<std::string> AddressLabel(const SourceMap& map, const std::vector<std::uint64_t>& offsets,
                                        std::size_t line) {
    // Only word lines have a word address, so data and invalid lines yield nothing.
    if (map.lines[line].kind != LineKind::Word) return std::nullopt;
    const std::int64_t address = WordAddressAt(offsets[line]);
    // Only 0..FFFF fits the four hex digits a branch reads; WordAddressAt gives negative values
    // for offsets inside the header.
    if (address < 0 || address > 0xFFFF) return std::nullopt;
    return Format("%04X", static_cast<unsigned>(address));
}

}  // namespace

GoToResult FindNamedLine(const ListingNotes& notes, std::string_view name) {
    GoToResult result;
    result.line = LineOfName(notes, name);
    // An exact match wins even when other names differ from it only in letter case.
    if (result.line) return result;
    std::vector<const LineNote*> alike;
    for (const LineNote& note : notes.notes)
        if (note.kind == NoteKind::Name && SameIgnoringCase(note.text, name)) alike.push_back(&note);
    // A single case-insensitive match is taken as meant; two or more are ambiguous and are
    // reported instead.
    if (alike.size() == 1) {
        result.line = alike.front()->line;
        return result;
    }
    const std::string wanted(name);
    if (!alike.empty()) {
        std::vector<std::string> names;
        for (const LineNote* note : alike) names.push_back(note->text);
        // Sorted so that the message lists the names in the same order whatever the order of the
        // notes.
        std::sort(names.begin(), names.end());
        result.message =
            "No line has the name " + wanted + "; " + Joined(names) + " differ from it in letter case only";
        return result;
    }
    // A name the notes file holds but no line took is no typing error: say where it went.
    for (const UnplacedNote& note : notes.unplaced) {
        if (note.record.kind == NoteKind::Name && SameIgnoringCase(note.record.text, name)) {
            result.message = "The name " + note.record.text + " stands on no line of this text" +
                             (note.why.empty() ? std::string() : ": " + note.why);
            return result;
        }
    }
    result.message = "No line has the name " + wanted;
    return result;
}

GoToResult GoToLineOrName(std::string_view query, const SourceMap& map, const ListingNotes& notes) {
    // Line numbers, "=" addresses, labels and "0x" offsets are tried first; names are looked at
    // only when those forms give no line.
    GoToResult byForm = ParseGoTo(query, map);
    if (byForm.line) return byForm;
    // Surrounding blanks are not part of a name.
    const std::string_view name = TrimBlanks(query);
    // What cannot be a name is answered by the forms, their help included.
    if (!NameProblem(name).empty()) return byForm;
    return FindNamedLine(notes, name);
}

LineReferences ReferencesTo(const SourceMap& map, const ListingNotes& notes, std::size_t line) {
    LineReferences references;
    if (line >= map.lines.size()) return references;
    const LabelKey label = LabelOfLine(map, line);
    const LineNote* name = NoteOnLine(notes, line, NoteKind::Name);
    // A line with neither a label nor a name keeps asked false and gets no branch list.
    if (label == 0 && !name) return references;
    references.asked = true;
    references.branches = BranchesTo(map, line);
    // A label is preferred; without one the word address is used, or "----" when the line has
    // none, such as a data line.
    const std::string place = label != 0
                                  ? "L:" + LabelKeyName(label)
                                  : "=" + AddressLabel(map, LineOffsets(map), line).value_or(std::string("----"));
    references.target = name ? name->text + " (" + place + ")" : place;
    return references;
}

std::vector<NamedTarget> NamedTargets(const ListingNotes& notes, const SourceMap& map) {
    std::vector<NamedTarget> targets;
    const std::vector<std::uint64_t> offsets = LineOffsets(map);
    // Compile resolves a label to its first definition, and a word address
    // only where no line defines it as a label. One pass finds the first
    // definitions: a game's notes can name thousands of words.
    std::unordered_map<LabelKey, std::size_t> firstDefinition;
    for (std::size_t i = 0; i < map.lines.size(); ++i)
        if (map.lines[i].definition != 0) firstDefinition.emplace(map.lines[i].definition, i);
    for (const LineNote& note : notes.notes) {
        // Notes whose line lies past the end of the map are skipped.
        if (note.kind != NoteKind::Name || note.line >= map.lines.size()) continue;
        std::optional<std::string> label;
        const LabelKey own = LabelOfLine(map, note.line);
        // A line's own label counts only when this line is its first definition. own is nonzero
        // only when the line defines a label, so the find then always succeeds.
        if (const auto first = firstDefinition.find(own); own != 0 && first->second == note.line)
            label = LabelKeyName(own);
        else if (const auto address = AddressLabel(map, offsets, note.line);
                 address && map.definitions.count(MakeLabelKey(*address)) == 0)
            label = address;
        // A named line with neither label nor usable address, such as a data line, gives no
        // target.
        if (label) targets.push_back({note.text, *label, note.line});
    }
    // The names are sorted upper-cased, and ties are broken by the exact text, so names that
    // differ only in case keep a fixed order.
    std::sort(targets.begin(), targets.end(), [](const NamedTarget& a, const NamedTarget& b) {
        const std::string ua = UpperCp1252(a.name), ub = UpperCp1252(b.name);
        return ua != ub ? ua < ub : a.name < b.name;
    });
    return targets;
}

std::optional<TargetAtCaret> BranchTargetAt(std::string_view line, std::size_t caretColumn) {
    const std::size_t fieldEnd = kInstructionFieldStart + kInstructionFieldWidth;
    // The caret must lie inside the instruction field and inside the line. It may stand just after
    // the field's last column.
    if (caretColumn < kInstructionFieldStart || caretColumn > fieldEnd || caretColumn > line.size())
        return std::nullopt;
    const std::string_view before = line.substr(kInstructionFieldStart, caretColumn - kInstructionFieldStart);
    // The word under the caret starts after the last blank before it. For field text "BZ LB:Dr"
    // with the caret after "r", wordAt is 3 and the word is "LB:Dr".
    const std::size_t blank = before.rfind(' ');
    const std::size_t wordAt = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view word = before.substr(wordAt);
    TargetAtCaret at;
    at.begin = kInstructionFieldStart + wordAt;
    at.end = caretColumn;
    while (at.end < std::min(line.size(), fieldEnd) && line[at.end] != ' ') ++at.end;
    // Whatever follows "LB:", in any case, is the typed text, even when nothing follows.
    if (UpperCp1252(word.substr(0, 3)) == "LB:") {
        at.typed = std::string(word.substr(3));
        return at;
    }
    // A first operand being typed: the mnemonic alone before it, and one
    // whose texts name a target after "LB:".
    const std::string_view mnemonic = TrimBlanks(before.substr(0, wordAt));
    // Exactly one word may stand before the operand: "BZ R1 Dr" holds a blank in that part, so
    // nothing is offered.
    if (mnemonic.empty() || mnemonic.find(' ') != std::string_view::npos) return std::nullopt;
    // The typed part may hold only letters, digits, '_' and '.'.
    if (!std::all_of(word.begin(), word.end(), IsNameCharacter)) return std::nullopt;
    // The mnemonic takes a target only if completion offers something for it followed by " LB:".
    if (CompletionCandidates(std::string(mnemonic) + " LB:").empty()) return std::nullopt;
    at.typed = std::string(word);
    return at;
}

std::vector<NamedTarget> MatchingTargets(const std::vector<NamedTarget>& targets, std::string_view typed) {
    // Both sides are upper-cased. An empty typed text starts every name, so every target is
    // returned.
    const std::string wanted = UpperCp1252(typed);
    std::vector<NamedTarget> beginning, holding;
    for (const NamedTarget& target : targets) {
        const std::string name = UpperCp1252(target.name);
        if (name.starts_with(wanted)) beginning.push_back(target);
        else if (name.find(wanted) != std::string::npos) holding.push_back(target);
    }
    // Prefix matches come first, then the other matches, each group keeping the input order that
    // NamedTargets sorted by name.
    beginning.insert(beginning.end(), holding.begin(), holding.end());
    return beginning;
}

std::string TargetChoiceText(const NamedTarget& target) { return target.name + " (" + target.label + ")"; }

std::string WithBranchTarget(std::string_view line, const TargetAtCaret& at, std::string_view label) {
    const std::string field = InstructionFieldText(ListingField(line, kTextColumn));
    // The caret columns are made relative to the field and clamped to the field text, so a stale
    // TargetAtCaret cannot cut outside it.
    const std::size_t begin = std::min(at.begin - kInstructionFieldStart, field.size());
    const std::size_t end = std::clamp(at.end - kInstructionFieldStart, begin, field.size());
    // Compile reads the four characters after the colon: a shorter label is followed by blanks.
    std::string written = field.substr(0, begin) + "LB:" + std::string(label);
    // The label is padded to four characters, so compile reads blanks after a short label: label
    // "6" becomes "LB:6   ". A longer label keeps its full length.
    written.resize(begin + 3 + std::max<std::size_t>(label.size(), 4), ' ');
    std::string_view rest = std::string_view(field).substr(end);
    // A longer target takes the room of the blanks after it, one kept before any text.
    while (written.size() + rest.size() > kInstructionFieldWidth && rest.size() >= 2 && rest[0] == ' ' &&
           rest[1] == ' ')
        rest.remove_prefix(1);
    return WithInstructionField(line, written + std::string(rest));
}

}  // namespace tessaly
