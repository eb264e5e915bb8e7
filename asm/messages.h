// The compile list's texts, in the Latin-1 wording the list shows. Every
// message the assembler or a front writes into the list is formed here, so
// that the tests, the editor's checks and rkptool read the same words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tessaly {

inline constexpr std::string_view kCompileSuccessMessage = "Programm erfolgreich compiliert und gespeichert!";
inline constexpr std::string_view kProgramTooLargeText = "Fehler: Programm zu gross (max. 50000000 Bytes) -> ABBRUCH";
inline constexpr std::string_view kTooManyLabelsText = "Fehler: Zu viele Labels (max. 65535) -> ABBRUCH";
inline constexpr std::string_view kSourceTooLongMessage = "Fehler: Quelltext zu lang (max. 1000000 Zeilen) -> ABBRUCH";
inline constexpr std::string_view kHeaderLengthText =
    "Fehler: Ung\xFC"
    "ltige HEADER-L\xE4"
    "nge (160 Bytes) -> ABBRUCH";
inline constexpr std::string_view kEndMarkText =
    "Fehler: END_OF_FILE_'ROCK' ADR:009CH &H524F434B fehlt/falsch -> ABBRUCH";

// "Li:" and the line number in at least six digits: the head of every
// message about one line, and what a double-click in the list reads back.
std::string LineTag(std::uint64_t lineNumber);

// LineTag, a blank and text.
std::string LineMessage(std::uint64_t lineNumber, std::string_view text);

// "Li:nnnnnn Label:NAME NICHT DEFINIERT!": a branch to a name that no line
// defines and that is no word address.
std::string UndefinedLabelMessage(std::uint64_t lineNumber, std::string_view name);

// "Li:nnnnnn Label:NAME(+0300) ADRESSFEHLER! MAX: +127/-128": a branch
// whose distance its form cannot hold; range is the form's range text.
std::string BranchTooFarMessage(std::uint64_t lineNumber, std::string_view name, std::int64_t distance,
                                std::string_view range);

// "Li:nnnnnn Fehler: Ungültiger Befehl #MNEMONIC#FIRST#SECOND#".
std::string InvalidInstructionText(std::uint64_t lineNumber, std::string_view mnemonic, std::string_view first,
                                   std::string_view second);

// The compile command's message when the game file could not be written.
std::string NotSavedMessage(std::string_view path);

}  // namespace tessaly
