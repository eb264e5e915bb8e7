#include "rkp/listing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "io/hex_digits.h"
#include "isa/opcode_table.h"
#include "rkp/label_pass.h"
#include "rkp/listing_columns.h"

namespace tessaly {
namespace {

constexpr std::string_view kGraphicsBeforeIcon = "GRAPHICS_AND_SOUND  ADR:004CH ";
constexpr std::string_view kGraphics = "GRAPHICS_AND_SOUND            ";
constexpr std::string_view kIconFirst = "ICON-DATA           ADR:0060H ";
constexpr std::string_view kIcon = "ICON-DATA                     ";
constexpr std::string_view kEnd = "END_OF_FILE_'ROCK'  ADR:009CH ";
constexpr std::uint64_t kSegmentSlice = 32;

constexpr std::uint64_t kPrefixWidth = kKindColumn.at;
constexpr std::uint64_t CodeLineLength(std::uint64_t n) { return kPrefixWidth + 5 + 8 + 30 + 3 + 2 * n + 3 + 2; }
constexpr std::uint64_t DataLineLength(std::uint64_t n) { return kPrefixWidth + 5 + 8 + 30 + 3 + 2 * n + 3 + 2; }

// "GRAPHICS_AND_SOUND  ADR:" + the pointer's header offset + "H ".
std::string SegmentLabel(int pointer) {
    std::string label(kGraphics);
    std::uint32_t offset = PointerFieldOffset(pointer);
    std::memcpy(label.data() + 20, "ADR:", 4);
    WriteHexDigits(label.data() + 24, offset, 4);
    label[28] = 'H';
    return label;
}

// Writes digits of value, right-aligned in width characters with leading
// zeros; a value too wide for the field keeps its leading digits, as a fixed
// field cuts any longer text. The base is a constant so that the divisions
// compile to multiplications and shifts: this runs twice on every line.
template <unsigned Base>
void PutNumber(char* at, std::uint64_t value, int width) {
    char digits[24];
    int n = 0;
    do {
        digits[n++] = HexDigit(static_cast<unsigned>(value % Base));
        value /= Base;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    for (int i = 0; i < width; ++i) at[i] = digits[n - 1 - i];
}

constexpr std::array<char, 200> kDecimalPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
        pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

// The offset columns, two digits at a time: they are on every line.
inline void PutDecimal8(char* at, std::uint64_t value) {
    if (value >= 100'000'000) return PutNumber<10>(at, value, 8);
    const auto high = static_cast<std::uint32_t>(value / 10000), low = static_cast<std::uint32_t>(value % 10000);
    std::memcpy(at, kDecimalPairs.data() + 2 * (high / 100), 2);
    std::memcpy(at + 2, kDecimalPairs.data() + 2 * (high % 100), 2);
    std::memcpy(at + 4, kDecimalPairs.data() + 2 * (low / 100), 2);
    std::memcpy(at + 6, kDecimalPairs.data() + 2 * (low % 100), 2);
}

inline void PutHex6(char* at, std::uint64_t value) {
    if (value >= (1u << 24)) return PutNumber<16>(at, value, 6);
    for (int i = 0; i < 3; ++i) std::memcpy(at + 2 * i, kHexPairs.data() + 2 * ((value >> (16 - 8 * i)) & 0xFF), 2);
}

// Four bytes as eight upper-case hex digits in one 64-bit word: most of a
// listing is data bytes, and one store beats eight table lookups.
inline void PutHex4Bytes(char* at, const std::uint8_t* bytes) {
    std::uint64_t lanes = 0;  // byte i in the 16-bit lane i
    for (int i = 0; i < 4; ++i) lanes |= static_cast<std::uint64_t>(bytes[i]) << (16 * i);
    const std::uint64_t nibbles = ((lanes >> 4) & 0x000F000F000F000Full) | ((lanes & 0x000F000F000F000Full) << 8);
    const std::uint64_t letters = ((nibbles + 0x0606060606060606ull) >> 4) & 0x0101010101010101ull;  // 1 where A-F
    std::uint64_t digits = nibbles + 0x3030303030303030ull + letters * 7;
    if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap64(digits);
    std::memcpy(at, &digits, 8);
}

// Lays out every line of the listing in file order. The same walk runs twice:
// once to measure the text, once to write it into a buffer of exactly that size.
template <typename Sink>
void WalkListing(ByteView file, Sink& sink) {
    const std::uint64_t size = file.size();
    std::uint64_t read = 0;
    // Lists up to n bytes from the read position; a field cut short by the end
    // of the file lists the bytes that exist, and nothing at all past the end.
    auto data = [&](std::uint64_t n, std::string_view label) {
        n = std::min(n, size - read);
        if (n == 0) return;
        sink.Data(read, n, label);
        read += n;
    };

    for (const HeaderField& field : HeaderFields()) data(field.width, field.label);

    const SegmentPointers p = ReadSegmentPointers(file);
    const std::uint64_t dataOffset = p.entry[kPointerDataOffset];
    const std::uint64_t icon = p.entry[kPointerIcon];

    std::uint64_t wordIndex = 0;
    while (read + 2 <= dataOffset && read < size) {
        std::uint64_t n = std::min<std::uint64_t>(2, size - read);
        sink.Code(read, n, wordIndex++);
        read += n;
    }

    if (icon != 0) {
        // With the icon right after the code there is nothing to list here.
        std::string_view label = kGraphicsBeforeIcon;
        while (read + 2 <= icon && read < size) {
            data(2, label);
            label = kGraphics;
        }
        if (read < icon) data(1, label);  // an odd-length block ends with a 1-byte line

        // An icon pointer inside the code does not move the read position
        // back: every byte is listed once, in order.
        sink.IconBegin();
        for (int row = 1; row <= 60; ++row) {
            std::uint64_t at = read;
            data(kIconRowSize, row == 1 ? kIconFirst : kIcon);
            sink.IconRow(row, at, read - at);
        }
        sink.IconEnd();
    }

    int previous = kPointerIcon;
    for (int k = kPointerFirstSegment; k <= kPointerRock; ++k) {
        const std::uint64_t target = p.entry[static_cast<std::size_t>(k)];
        if (target == 0) continue;
        // Bytes after the icon up to the first segment carry no "ADR:": it
        // would point the icon field at them.
        std::string label = previous == kPointerIcon ? std::string(kGraphics) : SegmentLabel(previous);
        while (read < target && read < size) {
            data(std::min(kSegmentSlice, target - read), label);
            label = kGraphics;
        }
        previous = k;
    }

    data(4, kEnd);
}

struct MeasureSink {
    std::uint64_t length = 0;
    void Data(std::uint64_t, std::uint64_t n, std::string_view) { length += DataLineLength(n); }
    void Code(std::uint64_t, std::uint64_t n, std::uint64_t) { length += CodeLineLength(n); }
    void IconBegin() {}
    void IconRow(int, std::uint64_t, std::uint64_t) {}
    void IconEnd() {}
};

// A word cut short by the end of the file reads as if its low byte were 0.
std::uint16_t CodeWord(ByteView file, std::uint64_t offset, std::uint64_t n) {
    return static_cast<std::uint16_t>(file[offset] << 8 | (n > 1 ? file[offset + 1] : 0));
}

// A code line's text column: the word's text, a branch's target filled in.
void WriteCodeText(const OpcodeTables& opcodes, std::uint16_t word, std::uint64_t wordIndex, char* text30) {
    std::string_view t = OpcodeTable(opcodes, word);
    std::memset(text30, ' ', 30);
    std::memcpy(text30, t.data(), std::min<std::size_t>(t.size(), 30));
    if (IsBranchForm(word)) WriteBranchTarget(text30, static_cast<std::int64_t>(wordIndex));
}

// The label pass: every branch target, so that each line can be written
// whole, in order, with its label.
struct LabelSink {
    ByteView file;
    const OpcodeTables& opcodes;
    LabelMarks& marks;

    void Data(std::uint64_t, std::uint64_t, std::string_view) {}
    void Code(std::uint64_t offset, std::uint64_t n, std::uint64_t wordIndex) {
        const std::uint16_t word = CodeWord(file, offset, n);
        if (!IsBranchForm(word)) return;
        char text[30];
        std::string_view t = OpcodeTable(opcodes, word);
        std::memset(text, ' ', 30);
        std::memcpy(text, t.data(), std::min<std::size_t>(t.size(), 30));
        MarkTarget(marks, WriteBranchTarget(text, static_cast<std::int64_t>(wordIndex)));
    }
    void IconBegin() {}
    void IconRow(int, std::uint64_t, std::uint64_t) {}
    void IconEnd() {}
};

// Thrown out of the walk when the receiver of the pieces wants no more.
struct ListingStopped {};

// Where the lines go: a window [at, end) of a buffer. When a line does not
// fit, what is written so far is handed on and the window starts over; a
// buffer measured for the whole listing is never handed on.
struct LineBuffer {
    char* begin;
    char* at;
    char* end;
    const ListingWrite* write;

    char* Reserve(std::uint64_t length) {
        if (static_cast<std::uint64_t>(end - at) < length) {
            Flush();
            at = begin;
        }
        char* line = at;
        at += length;
        return line;
    }
    void Flush() {
        if (at != begin && !(*write)(std::string_view(begin, static_cast<std::size_t>(at - begin))))
            throw ListingStopped{};
    }
};

struct WriteSink {
    ByteView file;
    const OpcodeTables& opcodes;
    const LabelMarks& marks;
    LineBuffer& out;

    static char* Prefix(char* line, std::uint64_t offset) {
        PutDecimal8(line + kDecimalOffsetColumn.at, offset);
        std::memcpy(line + kDecimalOffsetColumn.at + kDecimalOffsetColumn.width, " = ", 3);
        PutHex6(line + kHexOffsetColumn.at, offset);
        std::memcpy(line + kHexOffsetColumn.at + kHexOffsetColumn.width, "] =", 3);
        return line + kPrefixWidth;
    }

    // " &H", the bytes as hex digits, three blanks and CR LF, starting at `at`.
    void HexTail(char* at, std::uint64_t offset, std::uint64_t n) {
        std::memcpy(at, " &H", 3);
        at += 3;
        const std::uint8_t* bytes = file.data() + offset;
        std::uint64_t i = 0;
        for (; i + 4 <= n; i += 4, at += 8) PutHex4Bytes(at, bytes + i);
        for (; i < n; ++i, at += 2) std::memcpy(at, kHexPairs.data() + 2 * bytes[i], 2);
        std::memcpy(at, "   \r\n", 5);
    }

    void Data(std::uint64_t offset, std::uint64_t n, std::string_view label) {
        char* at = Prefix(out.Reserve(DataLineLength(n)), offset);
        std::memcpy(at, "DATA]        ", 13);
        std::memcpy(at + 13, label.data(), 30);
        HexTail(at + 43, offset, n);
    }

    void Code(std::uint64_t offset, std::uint64_t n, std::uint64_t wordIndex) {
        char* at = Prefix(out.Reserve(CodeLineLength(n)), offset);
        PutNumber<16>(at, wordIndex & 0xFFFF, 4);
        at[4] = ']';
        std::memset(at + 5, ' ', 8);
        PutLabel(marks, wordIndex, at + 5);
        char* text = at + 13;
        WriteCodeText(opcodes, CodeWord(file, offset, n), wordIndex, text);
        HexTail(text + 30, offset, n);
    }

    void IconBegin() {}
    void IconRow(int, std::uint64_t, std::uint64_t) {}
    void IconEnd() {}
};

// The previews' share of the walk: the icon rows where the lines list them.
struct PreviewSink {
    ByteView file;
    const ListingObserver& observer;

    void Data(std::uint64_t, std::uint64_t, std::string_view) {}
    void Code(std::uint64_t, std::uint64_t, std::uint64_t) {}
    void IconBegin() {
        if (observer.iconBegin) observer.iconBegin();
    }
    void IconRow(int row, std::uint64_t offset, std::uint64_t n) {
        if (observer.iconRow) observer.iconRow(row, file.subspan(offset, n));
    }
    void IconEnd() {
        if (observer.iconEnd) observer.iconEnd();
    }
};

// A large game's listing runs to tens of megabytes; backing it with large
// pages saves most of the page faults of filling it (Linux only; a hint).
void AdviseLargePages(char* data, std::uint64_t length) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kLarge = 2u << 20;
    if (length < 4 * kLarge) return;
    auto begin = (reinterpret_cast<std::uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    auto end = (reinterpret_cast<std::uintptr_t>(data) + length) & ~(kLarge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
    (void)data;
    (void)length;
#endif
}

}  // namespace

namespace {

// The one line producer behind both the whole-text listing and the stream.
void ProduceListing(ByteView file, LineBuffer& out, const ListingObserver* observer) {
    const OpcodeTables& opcodes = Opcodes();
    LabelMarks marks;
    LabelSink labels{file, opcodes, marks};
    WalkListing(file, labels);
    WriteSink sink{file, opcodes, marks, out};
    WalkListing(file, sink);
    if (observer) FeedPreviews(file, *observer);
}

}  // namespace

std::string CodeLineText(ByteView file, std::uint64_t wordIndex) {
    const std::uint64_t offset = kHeaderSize + 2 * wordIndex;
    if (offset >= file.size()) return {};
    char text[30];
    WriteCodeText(Opcodes(), CodeWord(file, offset, std::min<std::uint64_t>(2, file.size() - offset)), wordIndex, text);
    std::string_view shown(text, 30);
    while (!shown.empty() && shown.back() == ' ') shown.remove_suffix(1);
    return std::string(shown);
}

void FeedPreviews(ByteView file, const ListingObserver& observer) {
    PreviewSink sink{file, observer};
    WalkListing(file, sink);
    if (observer.screens)
        observer.screens(file, ScreenWidth(file), ScreenHeight(file),
                         ReadSegmentPointers(file).entry[kPointerFirstSegment]);
}

std::string BuildListing(ByteView file, const ListingObserver* observer) {
    MeasureSink measure;
    WalkListing(file, measure);

    std::string listing;
    listing.reserve(measure.length);
    AdviseLargePages(listing.data(), measure.length);
    listing.resize(measure.length, ' ');
    LineBuffer out{listing.data(), listing.data(), listing.data() + listing.size(), nullptr};
    ProduceListing(file, out, observer);
    return listing;
}

bool StreamListing(ByteView file, const ListingWrite& write, const ListingObserver* observer) {
    std::vector<char> buffer(kListingPieceSize);
    LineBuffer out{buffer.data(), buffer.data(), buffer.data() + buffer.size(), &write};
    try {
        ProduceListing(file, out, observer);
        out.Flush();
    } catch (const ListingStopped&) {
        return false;
    }
    return true;
}

}  // namespace tessaly
