#include "asm/assembler.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "asm/operand_index.h"
#include "io/code_page.h"
#include "io/file_io.h"
#include "io/hex_digits.h"
#include "io/text_lines.h"
#include "isa/branch_forms.h"
#include "isa/command_index.h"
#include "isa/opcode_table.h"

namespace tessaly {
namespace {

constexpr std::uint64_t kCodeStart = 161;  // 1-based position of the first code byte

// Case-insensitive (ASCII) search for an upper-case ASCII needle; npos when
// absent. Needles ending in punctuation are found through that last
// character, which memchr finds quickly.
std::size_t FindNoCase(std::string_view hay, std::string_view needle, std::size_t from = 0) {
    if (needle.empty() || needle.size() > hay.size()) return std::string_view::npos;
    auto matchesAt = [&](std::size_t i) {
        for (std::size_t k = 0; k < needle.size(); ++k)
            if (UpperAscii(hay[i + k]) != needle[k]) return false;
        return true;
    };
    const char last = needle.back();
    if (last < 'A' || last > 'Z') {
        std::size_t at = from + needle.size() - 1;
        while (at < hay.size()) {
            const void* hit = std::memchr(hay.data() + at, last, hay.size() - at);
            if (!hit) return std::string_view::npos;
            at = static_cast<std::size_t>(static_cast<const char*>(hit) - hay.data());
            if (matchesAt(at + 1 - needle.size())) return at + 1 - needle.size();
            ++at;
        }
        return std::string_view::npos;
    }
    for (std::size_t i = from; i + needle.size() <= hay.size(); ++i)
        if (matchesAt(i)) return i;
    return std::string_view::npos;
}

// floor(a / 2) also for negative a.
std::int64_t FloorHalf(std::int64_t a) { return a >= 0 ? a / 2 : -((-a + 1) / 2); }

// Reports a limit and stops the run.
void StopForLimit(CompileState& state, std::string message) {
    state.Messages.push_back(std::move(message));
    state.ErrorState = ErrorStatus::LimitExceeded;
}

// Writes a byte at a 1-based position; the image grows, filled with blanks,
// up to its capacity. Returns false (and stops the run) past the capacity.
bool PutByte(CompileState& state, std::uint64_t position, std::uint8_t value, int lineNumber) {
    if (position > kOutputImageCapacity) {
        StopForLimit(state, LineMessage(lineNumber, kProgramTooLargeText));
        return false;
    }
    if (position > state.OutputImage.size()) state.OutputImage.resize(position, ' ');
    state.OutputImage[position - 1] = value;
    return true;
}

bool IsBranchMnemonic(std::string_view m) {
    static constexpr std::array<std::string_view, 19> kBranch = {"BR",   "BZ",   "BNZ", "BGE",  "BLT",  "BGT",  "BLE",
                                                                 "BC",   "BNC",  "BOV", "BNOV", "AGN0", "AGN1", "AGN2",
                                                                 "AGN3", "CALL", "NOP", "RET",  "RETI"};
    return std::find(kBranch.begin(), kBranch.end(), m) != kBranch.end();
}

bool IsLabelBranchMnemonic(std::string_view m) {
    return IsBranchMnemonic(m) && m != "NOP" && m != "RET" && m != "RETI";
}

// The four characters after position `after` (0-based index of the
// character before them), trimmed and upper-cased.
std::string NameAfter(std::string_view line, std::size_t after) {
    std::string_view raw = after + 1 <= line.size() ? line.substr(after + 1, 4) : std::string_view{};
    return UpperCp1252(TrimBlanks(raw));
}

bool AddLabel(CompileState& state, std::vector<LabelRecord>& table, LabelRecord record) {
    if (table.size() >= kLabelCapacity) {
        StopForLimit(state, LineMessage(record.lineNumber, kTooManyLabelsText));
        return false;
    }
    table.push_back(std::move(record));
    return true;
}

// Emits one instruction word. Returns false when the run must stop.
bool EmitWord(CompileState& state, std::uint16_t word, int lineNumber) {
    if (!PutByte(state, state.WritePosition, static_cast<std::uint8_t>(word >> 8), lineNumber) ||
        !PutByte(state, state.WritePosition + 1, static_cast<std::uint8_t>(word & 0xFF), lineNumber))
        return false;
    if (state.FirstCodeOffset == 0) {
        state.FirstCodeOffset = state.WritePosition - 1;
        if (state.FirstCodeOffset != kHeaderSize) {
            state.ErrorState = ErrorStatus::HeaderLengthError;
            return false;
        }
    }
    state.WritePosition += 2;
    return true;
}

bool Stopped(const CompileState& state) {
    return state.ErrorState == ErrorStatus::HeaderLengthError || state.ErrorState == ErrorStatus::LimitExceeded;
}

// Pass 2: every reference gets the offset to the first definition of its
// name. A name of four hex digits without a definition is an absolute word
// address (the listing names targets outside the code that way).
void ResolveLabels(CompileState& state) {
    std::unordered_map<std::string, std::uint32_t> firstDefinition;
    for (const LabelRecord& d : state.LabelDefinitions) firstDefinition.emplace(d.name, d.value);

    for (const LabelRecord& ref : state.LabelReferences) {
        std::int64_t target;
        if (auto it = firstDefinition.find(ref.name); it != firstDefinition.end()) {
            target = static_cast<std::int32_t>(it->second);
        } else if (IsFourHexDigits(ref.name)) {
            target = HexPrefixValue(ref.name);
        } else {
            state.Messages.push_back(UndefinedLabelMessage(ref.lineNumber, ref.name));
            state.ErrorState = ErrorStatus::ErrorsReported;
            continue;
        }
        // Word addresses are 16 bits wide: the offset wraps and reads as signed.
        std::int64_t own = FloorHalf(static_cast<std::int64_t>(ref.value) - static_cast<std::int64_t>(kCodeStart));
        std::int64_t offset = ((target - own) % 65536 + 65536) % 65536;
        if (offset >= 32768) offset -= 65536;
        const std::uint16_t x = static_cast<std::uint16_t>(offset & 0xFFFF);

        const std::uint8_t h = state.OutputImage[ref.value - 1];
        // The placeholder is always a branch form's; the conditional row stands in for safety.
        const BranchForm* found = BranchFormOf(h);
        const BranchForm& form = found ? *found : kBranchForms[1];
        const std::uint16_t word =
            static_cast<std::uint16_t>((h << 8 & ~form.distanceBits & 0xFFFF) | (x & form.distanceBits));
        if (offset < form.nearest || offset > form.farthest) {
            state.Messages.push_back(BranchTooFarMessage(ref.lineNumber, ref.name, offset, form.rangeText));
            state.ErrorState = ErrorStatus::ErrorsReported;
        }
        state.OutputImage[ref.value - 1] = static_cast<std::uint8_t>(word >> 8);
        state.OutputImage[ref.value] = static_cast<std::uint8_t>(word & 0xFF);
    }
}

}  // namespace

bool IsFourHexDigits(std::string_view name) {
    return name.size() == 4 && std::all_of(name.begin(), name.end(), [](char c) { return HexValue(c) >= 0; });
}

bool IsDataLine(std::string_view line) { return FindNoCase(line, "DATA]") != std::string_view::npos; }

void InsertSorted(std::vector<std::string>& messages, std::string message) {
    auto less = [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
        });
    };
    messages.insert(std::upper_bound(messages.begin(), messages.end(), message, less), std::move(message));
}

void AssembleDataLine(CompileState& state, std::string_view line, int lineNumber) {
    std::size_t adr = FindNoCase(line, "ADR:");
    if (adr != std::string_view::npos) {
        std::string_view digits = line.substr(adr + 4, std::min<std::size_t>(4, line.size() - (adr + 4)));
        std::uint32_t field = HexPrefixValue(digits);
        std::uint32_t offset = static_cast<std::uint32_t>(state.WritePosition - 1);
        for (int i = 0; i < 4; ++i)
            if (!PutByte(state, field + 1 + static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(offset >> (8 * i)),
                         lineNumber))
                return;
    }
    std::size_t amp = line.find("&H");
    if (amp == std::string_view::npos) return;  // no "&H": the line carries no bytes
    std::string_view data = TrimBlanks(line.substr(amp + 2));
    const std::uint64_t count = (data.size() + 1) / 2;
    if (count == 0) return;
    // Make room once; PutByte stops the run if the last byte would not fit.
    if (!PutByte(state, state.WritePosition + count - 1, ' ', lineNumber)) return;
    std::uint8_t* out = state.OutputImage.data() + (state.WritePosition - 1);
    const char* digits = data.data();
    const std::size_t pairs = data.size() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        // A pair's value is read from its start and stops at a non-digit.
        int hi = HexValue(digits[2 * i]), lo = HexValue(digits[2 * i + 1]);
        out[i] = static_cast<std::uint8_t>((hi | lo) >= 0 ? hi * 16 + lo : hi < 0 ? 0 : hi);
    }
    if (data.size() % 2 != 0) out[pairs] = static_cast<std::uint8_t>(std::max(HexValue(data.back()), 0));
    state.WritePosition += count;
}

CodeLineReading ReadCodeLine(std::string_view line) {
    CodeLineReading r;
    // Label definition: "L:" anywhere, the four characters after it.
    r.labelAt = FindNoCase(line, "L:");
    if (r.labelAt != std::string_view::npos) r.labelName = NameAfter(line, r.labelAt + 1);

    r.match = RecogniseMnemonic(line);
    if (r.match.row == 0) return r;
    const std::string_view m = r.match.mnemonic;
    // p: 1-based position of the delimiter before the mnemonic (0 at the line's start).
    const std::size_t p = r.match.delimiterPosition;
    r.mnemonicAt = p;
    // s: 1-based position of the first blank at or after the mnemonic; 0 when none.
    std::size_t s = 0;
    if (std::size_t b = line.find(' ', p); b != std::string_view::npos) s = b + 1;
    r.blankAfterMnemonic = s;

    if (IsBranchMnemonic(m)) {
        r.direct = true;
        const bool hasLabel = FindNoCase(line, "LB:") != std::string_view::npos;
        if (m == "CALL" && !hasLabel) {
            // A call through a register: the number after the first "R" past the mnemonic.
            r.registerCall = true;
            std::size_t from = s == 0 ? 0 : s - 1;
            std::size_t at = FindNoCase(line, "R", from);
            r.registerAt = at;
            std::size_t digitsAt = at == std::string_view::npos ? 0 : at + 1;
            std::string_view two = digitsAt < line.size() ? line.substr(digitsAt, 2) : std::string_view{};
            while (!two.empty() && two.front() == ' ') two.remove_prefix(1);
            for (char c : two) {
                if (c < '0' || c > '9') break;
                r.registerNumber = r.registerNumber * 10 + (c - '0');
            }
        }
        if (IsLabelBranchMnemonic(m) && hasLabel) {
            // The name follows the first ":" from the mnemonic's fourth character on.
            r.hasReference = true;
            std::size_t colon = line.find(':', p + 3);
            if (colon == std::string_view::npos) {
                r.referenceNameAt = 0;
                r.referenceName = UpperCp1252(TrimBlanks(line.substr(0, 4)));
            } else {
                r.referenceNameAt = colon + 1;
                r.referenceName = NameAfter(line, colon);
            }
        }
    } else {
        r.fields = SplitOperands(line, s);
        r.operandsBegin = std::min(s, line.size());
        std::size_t comma = line.find(',', s == 0 ? 0 : s - 1);
        std::size_t end = line.find_last_not_of(' ');
        end = end == std::string_view::npos ? 0 : end + 1;
        if (comma != std::string_view::npos) {
            std::size_t blank = line.find(' ', comma + 1);
            if (blank != std::string_view::npos) end = std::min(end, blank);
        }
        r.operandsEnd = std::max(end, r.operandsBegin);
    }
    return r;
}

std::uint16_t DirectWord(const CodeLineReading& r) {
    if (r.registerCall) return static_cast<std::uint16_t>(0xA700 + 16 * r.registerNumber);
    std::uint16_t w = static_cast<std::uint16_t>(CommandIndexHighByte(r.match.row) << 8);
    if (r.match.mnemonic == "RETI") w += 2;
    else if (r.match.mnemonic == "RET") w += 1;
    return w;
}

void AssembleLine(CompileState& state, std::string_view line, int lineNumber) {
    const CodeLineReading r = ReadCodeLine(line);
    if (r.labelAt != std::string_view::npos) {
        std::int64_t address =
            FloorHalf(static_cast<std::int64_t>(state.WritePosition) - static_cast<std::int64_t>(kCodeStart));
        if (!AddLabel(state, state.LabelDefinitions, {static_cast<std::uint32_t>(address), lineNumber, r.labelName}))
            return;
    }
    if (r.match.row == 0) return;
    const std::string_view m = r.match.mnemonic;

    if (r.direct) {
        const std::uint16_t w = DirectWord(r);
        if (r.hasReference && !AddLabel(state, state.LabelReferences,
                                        {static_cast<std::uint32_t>(state.WritePosition), lineNumber, r.referenceName}))
            return;
        if (!EmitWord(state, w, lineNumber)) return;
    } else {
        std::optional<std::uint16_t> word = LookUpWord(r.match.row, m, r.fields);
        if (word) {
            if (!EmitWord(state, *word, lineNumber)) return;
        } else {
            state.Messages.push_back(InvalidInstructionMessage(lineNumber, m, r.fields));
            state.ErrorState = ErrorStatus::ErrorsReported;
        }
    }
    state.EndOfCodePosition = state.WritePosition;
}

void StartCompile(SourceCompile& compile, std::size_t sourceSize) {
    compile = SourceCompile{};
    compile.state.OutputImage.reserve(std::min<std::size_t>(sourceSize / 2 + 4096, kOutputImageCapacity));
}

void CompileSourceLine(SourceCompile& compile, std::string_view line) {
    CompileState& state = compile.state;
    if (++compile.lineCount > kSourceLineCapacity) {
        compile.tooLong = true;
        return;
    }
    if (compile.stoppedAt != 0) return;  // only counting, to find an over-long source
    const int lineNumber = static_cast<int>(compile.lineCount);
    if (IsDataLine(line)) AssembleDataLine(state, line, lineNumber);
    else AssembleLine(state, line, lineNumber);
    if (Stopped(state)) compile.stoppedAt = compile.lineCount;
}

std::string InvalidInstructionMessage(int lineNumber, std::string_view mnemonic, const OperandFields& fields) {
    return InvalidInstructionText(static_cast<std::uint64_t>(lineNumber), mnemonic, fields.first, fields.second);
}

CompileResult CompileSource(std::string_view sourceText) {
    SourceCompile compile;
    StartCompile(compile, sourceText.size());
    // The lines are taken one at a time, so the source is neither copied nor indexed.
    ForEachLine(sourceText, [&compile](std::string_view line, std::size_t) {
        CompileSourceLine(compile, line);
        return !compile.tooLong;
    });
    return FinishCompile(compile);
}

CompileResult FinishCompile(SourceCompile& compile) {
    CompileResult result;
    CompileState& state = compile.state;
    const std::size_t stoppedAt = compile.stoppedAt, lineCount = compile.lineCount;
    if (compile.tooLong) {
        // The whole run is refused, with this one message.
        result.messages.assign(1, std::string(kSourceTooLongMessage));
        return result;
    }

    auto finish = [&] {
        for (std::string& m : state.Messages) InsertSorted(result.messages, std::move(m));
        return result;
    };
    if (state.ErrorState == ErrorStatus::LimitExceeded) return finish();
    if (state.ErrorState == ErrorStatus::HeaderLengthError) {
        state.Messages.push_back(LineMessage(stoppedAt, kHeaderLengthText));
        return finish();
    }

    const Bytes& image = state.OutputImage;
    // Only the bytes up to the write position go into the file: a pointer
    // field or end mark that an "ADR:" line put beyond them is not there.
    const std::uint64_t written = std::min<std::uint64_t>(image.size(), state.WritePosition - 1);
    auto imageByte = [&](std::uint64_t offset) -> std::uint8_t { return offset < written ? image[offset] : ' '; };
    std::uint32_t rock = 0;
    for (int i = 3; i >= 0; --i)
        rock = rock << 8 | imageByte(PointerFieldOffset(kPointerRock) + static_cast<std::uint64_t>(i));
    if (rock == 0 || imageByte(rock) != 'R' || imageByte(rock + 1ull) != 'O' || imageByte(rock + 2ull) != 'C' ||
        imageByte(rock + 3ull) != 'K') {
        state.Messages.push_back(LineMessage(lineCount, kEndMarkText));
        return finish();
    }

    ResolveLabels(state);

    // The header's size fields follow from where the code ended.
    std::uint64_t end = state.EndOfCodePosition == 0 ? kHeaderSize : state.EndOfCodePosition - 1;
    auto putLe32 = [&](std::uint64_t offset, std::uint64_t value) {
        for (int i = 0; i < 4; ++i)
            if (offset + static_cast<std::uint64_t>(i) < state.OutputImage.size())
                state.OutputImage[offset + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    };
    putLe32(PointerFieldOffset(kPointerDataOffset), end);
    putLe32(PointerFieldOffset(kPointerCodeSize), (end - kHeaderSize) / 2);

    result.success = state.ErrorState == ErrorStatus::NoError;
    state.OutputImage.resize(state.WritePosition - 1);
    result.image = std::move(state.OutputImage);
    return finish();
}

std::vector<std::string> CompileAndWrite(std::string_view sourceText, const std::string& outputPath) {
    CompileResult result = CompileSource(sourceText);
    if (!result.success) return result.messages;
    if (WriteFileAtomically(outputPath, result.image))
        InsertSorted(result.messages, std::string(kCompileSuccessMessage));
    else InsertSorted(result.messages, NotSavedMessage(outputPath));
    return result.messages;
}

}  // namespace tessaly
