/*
 * Builds the compile list's texts about one line and the save failure: each line message starts
 * with LineTag's "Li:" head, then fixed wording with the caller's names, distances or texts
 * spliced in, so the list shows them in one form.
 */
#include "asm/messages.h"

#include <cstdio>

namespace tessaly {

std::string LineTag(std::uint64_t lineNumber) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Li:%06llu", static_cast<unsigned long long>(lineNumber));
    return buf;
}

std::string LineMessage(std::uint64_t lineNumber, std::string_view text) {
    std::string message = LineTag(lineNumber);
    message += ' ';
    message += text;
    return message;
}

std::string UndefinedLabelMessage(std::uint64_t lineNumber, std::string_view name) {
    return LineTag(lineNumber) + " Label:" + std::string(name) + " NICHT DEFINIERT!";
}

std::string BranchTooFarMessage(std::uint64_t lineNumber, std::string_view name, std::int64_t distance,
                                std::string_view range) {
    // The distance as a sign and at least four digits, as the listing writes it.
    char signedDistance[32];
    // The magnitude is formatted, not the signed value, so the sign stands before the zero
    // padding: -5 gives "-0005", 300 gives "+0300", 12345 gives "+12345".
    std::snprintf(signedDistance, sizeof signedDistance, "%c%04lld", distance < 0 ? '-' : '+',
                  static_cast<long long>(distance < 0 ? -distance : distance));
    return LineTag(lineNumber) + " Label:" + std::string(name) + "(" + signedDistance +
           ") ADRESSFEHLER! MAX: " + std::string(range);
}

std::string InvalidInstructionText(std::uint64_t lineNumber, std::string_view mnemonic, std::string_view first,
                                   std::string_view second) {
    // The literal is split right after the hex escape so the escape ends there and stays a single
    // Latin-1 byte.
    return LineTag(lineNumber) +
           " Fehler: Ung\xFC"
           "ltiger Befehl #" +
           std::string(mnemonic) + "#" + std::string(first) + "#" + std::string(second) + "#";
}

std::string NotSavedMessage(std::string_view path) {
    return "Fehler: " + std::string(path) + " konnte nicht gespeichert werden -> ABBRUCH";
}

}  // namespace tessaly
