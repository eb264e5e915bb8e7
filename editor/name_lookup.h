// The names of the notes where the editor takes a line by its name: go to,
// "Who branches here" and the completion of a branch's target. A name never
// goes into the text: a branch chosen by name is written with the label that
// leads to the named line, the only name compile reads.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/line_notes.h"
#include "editor/source_map.h"

namespace tessaly {

// The line of a name as the user writes it: the name as written, else the
// one name that differs from it in letter case alone. No line: the message
// says whether no name is so, several differ in case only, or the name's
// note could not be placed.
GoToResult FindNamedLine(const ListingNotes& notes, std::string_view name);

// Go to with names: the forms of ParseGoTo first, then a name. No name can
// be taken for one of those forms, for a name starts with a letter or '_',
// holds no ':' and is never four hex digits.
GoToResult GoToLineOrName(std::string_view query, const SourceMap& map, const ListingNotes& notes);

// "Who branches here" for a line: the branches that reach it (BranchesTo)
// and what the notice calls it: "L:0006" as ever, "DrawSprite (L:0006)" with
// a name, "DrawSprite (=0006)" for a named line without a label. A line with
// neither label nor name is not asked about (asked false).
struct LineReferences {
    bool asked = false;
    std::vector<std::size_t> branches;
    std::string target;
};
LineReferences ReferencesTo(const SourceMap& map, const ListingNotes& notes, std::size_t line);

// A named line as a branch reaches it: by the line's own "L:" label, else by
// its word address where no line defines that as a label, the two ways
// BranchesTo reads a branch.
struct NamedTarget {
    std::string name;
    std::string label;  // what follows "LB:", four characters at most
    std::size_t line = 0;
    bool operator==(const NamedTarget&) const = default;
};
// Every named line some branch can reach, by name (letter case ignored).
std::vector<NamedTarget> NamedTargets(const ListingNotes& notes, const SourceMap& map);

// Where the caret stands in a branch's target in the instruction field: in
// the word that begins with "LB:" (any case), or in the first operand of a
// mnemonic whose texts name a target ("BZ Dra"). The target runs from the
// start of that word through the caret to the next blank.
struct TargetAtCaret {
    std::size_t begin = 0, end = 0;  // columns of the line
    std::string typed;               // what of a name stands before the caret
    bool operator==(const TargetAtCaret&) const = default;
};
std::optional<TargetAtCaret> BranchTargetAt(std::string_view line, std::size_t caretColumn);

// The targets whose names hold what is typed, letter case ignored: those
// that begin with it first, each group by name.
std::vector<NamedTarget> MatchingTargets(const std::vector<NamedTarget>& targets, std::string_view typed);

// The choice as the list shows it: "DrawSprite (01A0)".
std::string TargetChoiceText(const NamedTarget& target);

// The line with the target replaced by "LB:" and the label, a shorter label
// padded to the four characters compile reads. Like every
// completion it writes inside the instruction field only: the blanks after
// the target give way when it grows, and nothing after the field moves.
std::string WithBranchTarget(std::string_view line, const TargetAtCaret& at, std::string_view label);

}  // namespace tessaly
