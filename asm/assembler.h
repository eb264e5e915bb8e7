// The assembler: source lines to instruction words and data bytes, label
// resolution, header size fields, and the game file written from the result.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "asm/messages.h"
#include "asm/operand_index.h"
#include "rkp/rkp_format.h"

namespace tessaly {

inline constexpr std::size_t kOutputImageCapacity = 50'000'000;
inline constexpr std::size_t kLabelCapacity = 65'535;
inline constexpr std::size_t kSourceLineCapacity = 1'000'000;
inline constexpr std::string_view kDefaultOutputName = "PROG_TEST_00.RKP";

enum class ErrorStatus { NoError, ErrorsReported, HeaderLengthError, LimitExceeded };

struct LabelRecord {
    std::uint32_t value;  // word address (definition) or 1-based write position (reference)
    int lineNumber;
    std::string name;  // upper case, at most 4 characters, trimmed
};

struct CompileState {
    Bytes OutputImage;  // grows as bytes are written; byte offset = position - 1
    std::uint64_t WritePosition = 1;
    std::uint64_t FirstCodeOffset = 0;
    std::uint64_t EndOfCodePosition = 0;
    ErrorStatus ErrorState = ErrorStatus::NoError;
    std::vector<LabelRecord> LabelDefinitions;
    std::vector<LabelRecord> LabelReferences;
    std::vector<std::string> Messages;  // in the order produced; Latin-1
};

// What the line assembler reads in a line that is not a data line, and where
// it reads it. Both the assembler and the editor's colours and checks work
// from this one reading. Positions are 0-based indexes into the line.
struct CodeLineReading {
    static constexpr std::size_t npos = std::string_view::npos;
    std::size_t labelAt = npos;  // the first "L:" (any case)
    std::string labelName;       // the four characters after it, trimmed, upper case
    MnemonicMatch match;         // row 0: no mnemonic; nothing below is read then
    std::size_t mnemonicAt = 0;
    std::size_t blankAfterMnemonic = 0;  // 1-based position of the first blank from the mnemonic on; 0 when none
    bool direct = false;                 // encoded without the table (branches, calls, NOP, RET, RETI)
    bool hasReference = false;           // a label branch whose line holds "LB:"
    std::size_t referenceNameAt = npos;  // where the reference's four characters start
    std::string referenceName;
    bool registerCall = false;      // CALL through a register
    std::size_t registerAt = npos;  // the "R" before the register number
    int registerNumber = 0;
    OperandFields fields;                            // table path only
    std::size_t operandsBegin = 0, operandsEnd = 0;  // the text the table lookup compares
};

CodeLineReading ReadCodeLine(std::string_view line);

// The word of a directly encoded line (CodeLineReading::direct), its offset field still 0.
std::uint16_t DirectWord(const CodeLineReading& reading);

// A line goes to the data path when its upper-cased text holds "DATA]".
bool IsDataLine(std::string_view line);

// "Li:nnnnnn Fehler: Ungültiger Befehl #…#…#…#" for a line no table entry matches.
std::string InvalidInstructionMessage(int lineNumber, std::string_view mnemonic, const OperandFields& fields);

// A name of four hexadecimal digits that no line defines is a word address.
bool IsFourHexDigits(std::string_view name);

void AssembleDataLine(CompileState& state, std::string_view line, int lineNumber);
void AssembleLine(CompileState& state, std::string_view line, int lineNumber);

struct CompileResult {
    std::vector<std::string> messages;  // ascending byte order, Latin-1
    Bytes image;                        // the game file's bytes
    bool success = false;               // no error listed: the file may be written
};

// Both passes, the end-marker check, label fix-up and header size fields.
// Writes nothing.
CompileResult CompileSource(std::string_view sourceText);

// The same compile fed one line at a time (without its CR LF), for a source
// that is never held whole: StartCompile, every line in order (a text ending
// in CR LF has an empty last line), then FinishCompile.
struct SourceCompile {
    CompileState state;
    std::size_t lineCount = 0;
    std::size_t stoppedAt = 0;  // the line after which nothing more is assembled
    bool tooLong = false;
};
void StartCompile(SourceCompile& compile, std::size_t sourceSize);
void CompileSourceLine(SourceCompile& compile, std::string_view line);
CompileResult FinishCompile(SourceCompile& compile);

// The compile command as a whole: compile, and on success write the game file
// to outputPath and list the success message (or the write-failure message).
// The messages come back in ascending byte order.
std::vector<std::string> CompileAndWrite(std::string_view sourceText, const std::string& outputPath);

// Inserts a message keeping the list in ascending byte order (unsigned bytes).
void InsertSorted(std::vector<std::string>& messages, std::string message);

}  // namespace tessaly
