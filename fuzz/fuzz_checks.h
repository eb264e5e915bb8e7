// The properties the fuzz harnesses check, kept apart from libFuzzer so that
// the unit tests can replay every input a harness once failed on.
//
// Each Check function returns an empty text when the property holds and a
// description of the first violation otherwise.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "asm/assembler.h"
#include "asm/verify.h"
#include "editor/listing_edit.h"
#include "isa/opcode_table.h"
#include "rkp/game_diff.h"
#include "rkp/game_info.h"
#include "rkp/game_layout.h"
#include "rkp/listing.h"
#include "rkp/notes_file.h"
#include "rkp/patch.h"
#include "rkp/picture_import.h"
#include "rkp/pixel_view.h"
#include "rkp/png_codec.h"
#include "rkp/preview.h"
#include "rkp/rkp_format.h"
#include "rkp/source_file.h"

namespace tessaly::fuzz {

inline constexpr std::uint8_t kSignature[5] = {0x52, 0x4B, 0x00, 0x00, 0x56};
inline constexpr std::uint64_t kMaxCodeWords = 65536;

inline std::string Describe(const char* format, auto... args) {
    char buf[512];
    std::snprintf(buf, sizeof buf, format, args...);
    return buf;
}

inline std::uint32_t Pointer(ByteView file, int k) { return ReadLe32(file, PointerFieldOffset(k)); }

using layout::SetPointer;

// The bytes with the first five replaced by the signature (a shorter input is
// padded), so that the listing is reached whatever the fuzzer produced.
inline Bytes WithSignature(ByteView data) {
    Bytes file(std::max<std::size_t>(data.size(), 5), 0);
    std::copy(data.begin(), data.end(), file.begin());
    std::copy(std::begin(kSignature), std::end(kSignature), file.begin());
    return file;
}

// True when the file is laid out exactly as the format describes: the header,
// at most 65,536 code words with CODE-SIZE and DATA-OFFSET agreeing, the icon
// (if any) and the segments in header order without overlap, and "ROCK" as
// the file's last four bytes where its pointer says.
inline bool IsLaidOutAsFormat(ByteView file) {
    if (file.size() < kHeaderSize + 4 || !HasRkpSignature(file)) return false;
    const std::uint64_t rock = Pointer(file, kPointerRock);
    if (rock != file.size() - 4) return false;
    if (file[rock] != 'R' || file[rock + 1] != 'O' || file[rock + 2] != 'C' || file[rock + 3] != 'K') return false;
    const std::uint64_t dataOffset = Pointer(file, kPointerDataOffset);
    if (dataOffset < kHeaderSize || dataOffset > rock || (dataOffset - kHeaderSize) % 2 != 0) return false;
    const std::uint64_t words = (dataOffset - kHeaderSize) / 2;
    if (words > kMaxCodeWords || Pointer(file, kPointerCodeSize) != words) return false;
    std::uint64_t end = dataOffset;
    if (const std::uint64_t icon = Pointer(file, kPointerIcon); icon != 0) {
        if (icon < dataOffset) return false;
        end = icon + kIconSize;
    }
    for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k) {
        const std::uint64_t at = Pointer(file, k);
        if (at == 0) continue;
        if (at < end) return false;
        end = at;
    }
    return end <= rock;
}

// Turns any bytes into a file laid out as the format describes, taking the
// layout from the header fields the bytes happen to hold: CODE-SIZE picks the
// length of the code, ICON-ADRESSE where (and whether) the icon lies, each
// non-zero DATA-SEG how far its segment starts after the previous block.
inline Bytes ShapeAsGame(ByteView data) {
    Bytes file = WithSignature(data);
    if (file.size() < kHeaderSize + 4) file.resize(kHeaderSize + 4, 0);
    const auto rock = static_cast<std::uint32_t>(file.size() - 4);
    std::copy_n("ROCK", 4, file.begin() + rock);

    const std::uint32_t body = rock - kHeaderSize;
    const std::uint32_t maxWords = static_cast<std::uint32_t>(std::min<std::uint64_t>(kMaxCodeWords, body / 2));
    const std::uint32_t words = Pointer(file, kPointerCodeSize) % (maxWords + 1);
    const std::uint32_t dataOffset = kHeaderSize + 2 * words;
    std::uint32_t end = dataOffset;
    std::uint32_t icon = 0;
    if (const std::uint32_t wanted = Pointer(file, kPointerIcon); wanted != 0 && rock - dataOffset >= kIconSize) {
        icon = dataOffset + wanted % (rock - dataOffset - kIconSize + 1);
        end = icon + kIconSize;
    }
    for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k) {
        const std::uint32_t wanted = Pointer(file, k);
        if (wanted == 0) continue;
        end += wanted % (rock - end + 1);
        SetPointer(file, k, end);
    }
    SetPointer(file, kPointerCodeSize, words);
    SetPointer(file, kPointerDataOffset, dataOffset);
    SetPointer(file, kPointerIcon, icon);
    SetPointer(file, kPointerRock, rock);
    return file;
}

// For every word, the word the assembler gives back for its text: the lowest
// word with the same text, or the NOP word CF00 for an illegal word.
inline const std::vector<std::uint16_t>& WordsComingBack() {
    static const std::vector<std::uint16_t> back = [] {
        const OpcodeTables& t = Opcodes();
        std::vector<std::uint16_t> out(kWordCount);
        std::unordered_map<std::string_view, std::uint16_t> lowest;
        for (int w = 0; w < kWordCount; ++w) {
            const auto word = static_cast<std::uint16_t>(w);
            out[static_cast<std::size_t>(w)] =
                IsLegalWord(t, word) ? lowest.emplace(OpcodeTable(t, word), word).first->second : 0xCF00;
        }
        return out;
    }();
    return back;
}

inline bool IsLoopWordWithOffsetZero(std::uint16_t word) {
    return (word >> 8) >= 0x4C && (word >> 8) <= 0x4F && (word & 0xFF) == 0;
}

// What compiling the listing of a file laid out as the format describes must
// give: the same bytes, except that each code word comes back as
// WordsComingBack says. refused is set when a loop word has offset byte 00,
// whose listing the assembler refuses.
inline Bytes ExpectedAfterRoundTrip(ByteView file, bool& refused) {
    Bytes expected(file.begin(), file.end());
    refused = false;
    const std::uint64_t dataOffset = Pointer(file, kPointerDataOffset);
    for (std::uint64_t at = kHeaderSize; at + 2 <= dataOffset; at += 2) {
        const auto word = static_cast<std::uint16_t>(file[at] << 8 | file[at + 1]);
        if (IsLoopWordWithOffsetZero(word)) refused = true;
        const std::uint16_t back = WordsComingBack()[word];
        expected[at] = static_cast<std::uint8_t>(back >> 8);
        expected[at + 1] = static_cast<std::uint8_t>(back);
    }
    return expected;
}

inline int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // the listing never writes lower-case digits
}

// The listing of a file that carries the signature, line by line: every line
// is a header/data line or a code line of the fixed layout, the lines list a
// prefix of the file's bytes once each in file order, labels stand only on
// code lines and name their own line, and the text stays within a fixed
// multiple of the file's size.
inline std::string CheckListingText(ByteView file, std::string_view listing) {
    if (listing.empty()) return "empty listing";
    if (listing.size() < 2 || listing.substr(listing.size() - 2) != "\r\n") return "listing does not end with CR LF";
    // 73 characters and CR LF per two-byte code word is the widest a line gets.
    if (listing.size() > 38 * file.size() + 8192)
        return Describe("listing of %zu characters for %zu bytes", listing.size(), file.size());

    std::uint64_t expectedOffset = 0;
    std::size_t lineNumber = 0;
    std::uint64_t codeWords = 0;
    for (std::size_t start = 0; start < listing.size();) {
        const std::size_t end = listing.find("\r\n", start);
        if (end == std::string_view::npos) return "line without CR LF";
        const std::string_view line = listing.substr(start, end - start);
        start = end + 2;
        ++lineNumber;
        if (line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos)
            return Describe("line %zu holds a stray CR or LF", lineNumber);
        if (line.size() < 71) return Describe("line %zu is %zu characters long", lineNumber, line.size());

        // Prefix: decimal and hexadecimal offset (both cut to their width for huge files).
        std::uint64_t hexOffset = 0;
        for (std::size_t i = 11; i < 17; ++i) {
            const int d = HexDigit(line[i]);
            if (d < 0) return Describe("line %zu: bad hexadecimal offset", lineNumber);
            hexOffset = hexOffset * 16 + static_cast<std::uint64_t>(d);
        }
        if (line.substr(8, 3) != " = " || line.substr(17, 3) != "] =")
            return Describe("line %zu: bad prefix", lineNumber);
        if (expectedOffset < 0x1000000 && hexOffset != expectedOffset)
            return Describe("line %zu lists offset %llX, expected %llX", lineNumber, (unsigned long long)hexOffset,
                            (unsigned long long)expectedOffset);

        const bool isData = line.substr(20, 5) == "DATA]";
        const std::string_view tail = line.substr(line.size() - 3);
        if (tail != "   ") return Describe("line %zu does not end with three blanks", lineNumber);
        if (line.substr(63, 3) != " &H") return Describe("line %zu: no \" &H\" at column 64", lineNumber);
        const std::string_view hex = line.substr(66, line.size() - 69);
        if (hex.size() % 2 != 0 || hex.empty()) return Describe("line %zu: odd or empty byte field", lineNumber);
        const std::uint64_t n = hex.size() / 2;
        if (expectedOffset + n > file.size())
            return Describe("line %zu lists bytes past the end of the file", lineNumber);
        for (std::uint64_t i = 0; i < n; ++i) {
            const int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
            if (hi < 0 || lo < 0) return Describe("line %zu: bad hex digit", lineNumber);
            if (static_cast<std::uint8_t>(hi * 16 + lo) != file[expectedOffset + i])
                return Describe("line %zu: byte %llu differs from the file", lineNumber, (unsigned long long)i);
        }

        if (isData) {
            if (line.substr(25, 8) != "        ") return Describe("data line %zu: label field not blank", lineNumber);
            if (n > kIconRowSize) return Describe("data line %zu lists %llu bytes", lineNumber, (unsigned long long)n);
        } else {
            if (n > 2) return Describe("code line %zu lists %llu bytes", lineNumber, (unsigned long long)n);
            if (expectedOffset < kHeaderSize) return Describe("code line %zu inside the header", lineNumber);
            std::uint32_t address = 0;
            for (std::size_t i = 20; i < 24; ++i) {
                const int d = HexDigit(line[i]);
                if (d < 0) return Describe("code line %zu: bad word address", lineNumber);
                address = address * 16 + static_cast<std::uint32_t>(d);
            }
            if (address != (codeWords & 0xFFFF) || line[24] != ']')
                return Describe("code line %zu: word address %04X, expected %04llX", lineNumber, address,
                                (unsigned long long)(codeWords & 0xFFFF));
            const std::string_view label = line.substr(25, 8);
            if (label != "        ") {
                if (label.substr(0, 3) != " L:" || label[7] != ' ' || label.substr(3, 4) != line.substr(20, 4))
                    return Describe("code line %zu: label field \"%.*s\"", lineNumber, 8, label.data());
                if (codeWords >= kMaxCodeWords) return Describe("code line %zu: label beyond word FFFF", lineNumber);
            }
            ++codeWords;
        }
        if (line.find("L:") != std::string_view::npos && (isData || line.find("L:") != 26))
            return Describe("line %zu: \"L:\" outside a code line's label field", lineNumber);
        expectedOffset += n;
    }
    // The first line is the signature line; a file that reaches its end mark
    // lists the end line last.
    if (listing.substr(0, 25) != "00000000 = 000000] =DATA]") return "first line is not the signature line";
    return {};
}

inline std::string CheckListing(ByteView file) {
    if (!HasRkpSignature(file)) return "CheckListing needs the signature";
    int nextRow = 1;
    bool iconOpen = false;
    std::string observed;
    ListingObserver observer;
    Picture icon = ClearedPicture(kIconWorldWidth, kIconWorldHeight, Rgb{0, 0, 0});
    observer.iconBegin = [&] {
        if (iconOpen || nextRow != 1) observed = "icon begun twice";
        iconOpen = true;
    };
    observer.iconRow = [&](int row, ByteView bytes) {
        if (!iconOpen || row != nextRow || bytes.size() > kIconRowSize)
            observed = Describe("icon row %d out of order", row);
        if (!bytes.empty() && (bytes.data() < file.data() || bytes.data() + bytes.size() > file.data() + file.size()))
            observed = "icon row outside the file";
        ++nextRow;
        DrawIconRow(icon, row, bytes, Rgb{0, 0, 0});
    };
    observer.iconEnd = [&] {
        if (!iconOpen || nextRow != 61) observed = "icon ended early";
        iconOpen = false;
    };
    observer.screens = [&](ByteView f, std::uint16_t width, std::uint16_t height, std::uint32_t firstSegment) {
        // An image that starts past the end is all background: drawing it
        // would only slow the harness down.
        for (int index = 1; index <= kScreenImageCount; ++index) {
            if (ScreenImageOffset(width, height, firstSegment, index) >= f.size()) continue;
            Picture p = ScreenPreview(f, width, height, firstSegment, index, Rgb{1, 2, 3});
            if (p.width != kScreenWorldWidth || p.height != kScreenWorldHeight)
                observed = "screen preview of the wrong size";
        }
    };
    const std::string listing = BuildListing(file, &observer);
    if (!observed.empty()) return observed;
    if (iconOpen) return "icon never ended";
    if (std::string why = CheckListingText(file, listing); !why.empty()) return why;
    // The stream rkptool writes is the window's text, piece by piece.
    std::string streamed;
    bool wholeLines = true;
    StreamListing(file, [&](std::string_view piece) {
        streamed += piece;
        wholeLines = wholeLines && piece.size() <= kListingPieceSize && piece.ends_with("\r\n");
        return true;
    });
    if (!wholeLines) return "a streamed piece is too large or cuts a line";
    if (streamed != listing) return "the streamed listing differs from the whole text";
    if (DescribeGame(file).empty()) return "empty description";
    return {};
}

// Compiling any text: no crash, messages in ascending byte order, success
// exactly when nothing was listed, and a successful image that ends in the
// end mark its pointer names and stays within the output capacity.
inline std::string CheckCompile(std::string_view text) {
    const CompileResult r = CompileSource(text);
    if (!std::is_sorted(r.messages.begin(), r.messages.end(), [](const std::string& a, const std::string& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
                return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
            });
        }))
        return "messages out of order";
    // A message may carry a lone CR or LF: it quotes the operands as written.
    for (const std::string& m : r.messages)
        if (m.empty()) return "empty message";
    if (r.success != r.messages.empty()) return "success disagrees with the message list";
    if (r.image.size() > kOutputImageCapacity) return "image larger than the output capacity";
    if (!r.success) return {};
    // The end mark's pointer field is part of the file, so the whole header is.
    if (r.image.size() < kHeaderSize) return Describe("successful image of only %zu bytes", r.image.size());
    const std::uint64_t rock = ReadLe32(r.image, 0x9C);
    if (rock + 4 > r.image.size() ||
        std::string_view(reinterpret_cast<const char*>(r.image.data()) + rock, 4) != "ROCK")
        return "successful image without the end mark at its pointer";
    const std::uint64_t dataOffset = ReadLe32(r.image, 0x4C), words = ReadLe32(r.image, 0x48);
    if (dataOffset < kHeaderSize || words != (dataOffset - kHeaderSize) / 2)
        return "CODE-SIZE and DATA-OFFSET disagree";
    return {};
}

// Listing then compiling: never a crash, the verify report agrees with the
// images, and where the file is laid out as the format describes the result
// is the file itself apart from the named exceptions.
inline std::string CheckRoundTripOf(ByteView file, bool withVerify) {
    const std::string listing = BuildListing(file);
    const CompileResult r = CompileSource(listing);
    if (withVerify) {
        const VerifyReport v = VerifyGame(file);
        const bool same =
            r.success && r.image.size() == file.size() && std::equal(r.image.begin(), r.image.end(), file.begin());
        if (v.identical != same)
            return "verify says " + std::string(v.identical ? "identical" : "different") + " but the images " +
                   (same ? "agree" : "differ") + ":\n" + v.text;
    }
    if (!IsLaidOutAsFormat(file)) return {};

    bool refused = false;
    const Bytes expected = ExpectedAfterRoundTrip(file, refused);
    if (refused) return r.success ? "a loop word with offset byte 00 compiled" : "";
    if (!r.success)
        return "listing of a well-formed file does not compile: " +
               (r.messages.empty() ? std::string() : r.messages.front());
    if (r.image.size() != expected.size())
        return Describe("round trip gives %zu bytes for %zu", r.image.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (r.image[i] != expected[i])
            return Describe("round trip differs at offset %zX: %02X instead of %02X", i, r.image[i], expected[i]);
    return {};
}

inline std::string CheckRoundTrip(ByteView data) {
    const Bytes raw = WithSignature(data);
    // The verify command repeats listing and compile; checking it on one of
    // the two files keeps the harness fast enough.
    if (std::string why = CheckRoundTripOf(raw, false); !why.empty()) return "as given: " + why;
    const Bytes shaped = ShapeAsGame(data);
    if (!IsLaidOutAsFormat(shaped)) return "ShapeAsGame gave a file outside the format";
    if (std::string why = CheckRoundTripOf(shaped, true); !why.empty()) return "shaped: " + why;
    return {};
}

// Opening a file: the listing when the signature is there, else the bytes
// with every TAB as eight blanks, every LF without a CR before it as CR LF,
// and nothing else changed.
inline std::string CheckOpen(ByteView file) {
    const std::string text = SourceTextForFile(file);
    if (HasRkpSignature(file)) return text == BuildListing(file) ? "" : "open gives another text than the listing";
    std::string expected;
    for (std::uint8_t b : file) {
        if (b == '\t') expected += "        ";
        else if (b == '\n' && (expected.empty() || expected.back() != '\r')) expected += "\r\n";
        else expected += static_cast<char>(b);
    }
    if (text != expected) return "opening changed more than the TABs and the bare line feeds";
    return {};
}

// A patch harness input: byte 0 holds flags, bytes 1-2 the source length
// (little-endian, cut to what is there), then the source, then the patch.
// Flag 1 puts the right source CRC and patch CRC into a checked patch's
// footer, so that the fuzzer reaches the actions instead of the checksums.
struct PatchInput {
    Bytes source, patch;
};

inline constexpr std::uint8_t kPatchFixChecksums = 1;
inline constexpr std::uint64_t kPatchFuzzLimit = 1u << 20;

inline PatchInput SplitPatchInput(ByteView data) {
    PatchInput in;
    if (data.size() < 3) return in;
    const std::uint8_t flags = data[0];
    const std::size_t sourceLength = std::min<std::size_t>(data[1] | data[2] << 8, data.size() - 3);
    in.source.assign(data.begin() + 3, data.begin() + 3 + static_cast<std::ptrdiff_t>(sourceLength));
    in.patch.assign(data.begin() + 3 + static_cast<std::ptrdiff_t>(sourceLength), data.end());
    if ((flags & kPatchFixChecksums) && in.patch.size() >= 16 && DetectPatchFormat(in.patch) == PatchFormat::Bps) {
        const std::size_t footer = in.patch.size() - 12;
        auto put = [&](std::size_t at, std::uint32_t v) {
            for (int i = 0; i < 4; ++i)
                in.patch[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
        };
        put(footer, Crc32(in.source));
        put(footer + 8, Crc32(ByteView(in.patch).first(in.patch.size() - 4)));
    }
    return in;
}

// Applying any patch to any source: a result or a message, never both; a
// checked patch's result has the size and CRC its footer promises; what was
// made from two files applies back to exactly the second.
inline std::string CheckPatchOf(const Bytes& source, const Bytes& patch) {
    const PatchResult r = ApplyPatch(source, patch, PatchLimits{kPatchFuzzLimit});
    if (!r.error.empty() && !r.target.empty()) return "a failed patch left a result";
    if (r.error.empty() && r.target.size() > kPatchFuzzLimit) return "the result passes the limit";
    const PatchInfo info = DescribePatch(patch);
    if (r.error.empty() && DetectPatchFormat(patch) == PatchFormat::Bps) {
        if (!info.error.empty()) return "a patch that applies is described as damaged: " + info.error;
        if (info.targetSize != r.target.size()) return "the result has another size than the patch announces";
        if (info.targetCrc != Crc32(r.target)) return "the result has another CRC32 than the patch announces";
    }
    for (const auto& [from, to] : {std::pair{&source, &patch}, std::pair{&patch, &source}}) {
        const PatchResult bps = ApplyPatch(*from, MakeBpsPatch(*from, *to, "m"));
        if (!bps.error.empty() || bps.target != *to)
            return "a made BPS patch does not give its target back: " + bps.error;
        const IpsMakeResult ips = MakeIpsPatch(*from, *to);
        if (!ips.error.empty()) return "no IPS patch for a small file: " + ips.error;
        const PatchResult back = ApplyPatch(*from, ips.patch);
        if (!back.error.empty() || back.target != *to)
            return "a made IPS patch does not give its target back: " + back.error;
    }
    return {};
}

// Comparing any two files, each also with the signature forced so that the
// layout is read: no crash, and "identical" exactly when the bytes are.
inline std::string CheckDiffOf(const Bytes& a, const Bytes& b) {
    for (const auto& [x, y] : {std::pair{a, b}, std::pair{WithSignature(a), WithSignature(b)}}) {
        const GameDiff d = DiffGames(x, y);
        if (d.identical != (x == y)) return "the comparison says identical for different files, or the other way round";
        if (DiffText(d, "a", "b").empty() != d.identical) return "the comparison's text does not match its verdict";
    }
    return {};
}

inline std::string CheckPatch(ByteView data) {
    const PatchInput in = SplitPatchInput(data);
    if (std::string why = CheckPatchOf(in.source, in.patch); !why.empty()) return why;
    return CheckDiffOf(in.source, in.patch);
}

// The bytes with every chunk's checksum made right, so that mutated inputs
// reach the decoder instead of stopping at the first checksum.
inline Bytes WithPngChecksumsFixed(ByteView png) {
    Bytes out(png.begin(), png.end());
    auto crc = [&](std::size_t from, std::size_t count) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = from; i < from + count; ++i) {
            c ^= out[i];
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    for (std::size_t at = 8; at + 12 <= out.size();) {
        const std::uint64_t length = std::uint64_t{out[at]} << 24 | out[at + 1] << 16 | out[at + 2] << 8 | out[at + 3];
        if (length > out.size() - at - 12) break;
        const std::size_t end = at + 8 + static_cast<std::size_t>(length);
        const std::uint32_t c = crc(at + 4, 4 + static_cast<std::size_t>(length));
        for (int i = 0; i < 4; ++i)
            out[end + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(c >> (24 - 8 * i));
        at = end + 4;
    }
    return out;
}

// A PNG file taken into a game as screen image 2, the game's screen size being
// the size the file claims (when small enough): never a crash; a refusal
// changes nothing; an accepted picture changes only its own bytes, its report
// adds up, and its export comes back word for word and unchanged. The same
// bytes go into the listing's data lines, which compile to the same game.
inline std::string CheckPngImport(ByteView png) {
    constexpr std::uint64_t kMaxPixels = 1u << 12;
    std::uint32_t width = 8, height = 8;
    if (png.size() >= 24) {
        width = static_cast<std::uint32_t>(png[16]) << 24 | png[17] << 16 | png[18] << 8 | png[19];
        height = static_cast<std::uint32_t>(png[20]) << 24 | png[21] << 16 | png[22] << 8 | png[23];
    }
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF ||
        static_cast<std::uint64_t>(width) * height > kMaxPixels) {
        width = 8;
        height = 8;
    }
    // The header, one code word, the icon, DATA-SEG 1 with five images, "ROCK".
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    const std::uint32_t icon = kHeaderSize + 2;
    const std::uint32_t segment = icon + kIconSize;
    const std::uint32_t rock = static_cast<std::uint32_t>(segment + 5 * 2 * pixels);
    Bytes game(rock + 4u);
    for (std::size_t i = 0; i < game.size(); ++i) game[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    std::copy(std::begin(kSignature), std::end(kSignature), game.begin());
    game[0x3C] = static_cast<std::uint8_t>(width);
    game[0x3D] = static_cast<std::uint8_t>(width >> 8);
    game[0x3E] = static_cast<std::uint8_t>(height);
    game[0x3F] = static_cast<std::uint8_t>(height >> 8);
    for (int k = kPointerCodeSize; k <= kPointerRock; ++k) SetPointer(game, k, 0);
    SetPointer(game, kPointerCodeSize, 1);
    SetPointer(game, kPointerDataOffset, icon);
    SetPointer(game, kPointerIcon, icon);
    SetPointer(game, kPointerFirstSegment, segment);
    SetPointer(game, kPointerRock, rock);
    std::copy_n("ROCK", 4, game.begin() + rock);

    PictureImport import;
    std::string error;
    // The icon is 60 x 60: most inputs are refused for their size here.
    if (ImportPicture(game, kIconSlot, png, import, error) != (error.empty())) return "icon: result and error disagree";
    error.clear();
    if (!ImportPicture(game, {2}, png, import, error)) {
        if (error.empty()) return "a refusal without a reason";
        return {};
    }
    const ImportReport& r = import.report;
    if (import.place.offset != segment + 2 * pixels || import.pictureBytes.size() != 2 * pixels)
        return "the picture landed in the wrong place";
    if (r.changed > pixels || r.rounded > pixels || r.transparent + r.opaqueTurnedTransparent > pixels)
        return "the report counts more pixels than the picture has";
    if ((r.opaqueTurnedTransparent == 0) != (r.firstTurnedX < 0))
        return "opaque pixels that became transparent without a first position";

    Bytes changed = game;
    std::copy(import.pictureBytes.begin(), import.pictureBytes.end(), changed.begin() + import.place.offset);
    std::uint64_t missing = 0;
    Bytes again;
    if (!EncodePng(
            PictureRgba(changed, import.place.offset, static_cast<int>(width), static_cast<int>(height), missing),
            again, error))
        return "the export failed: " + error;
    PictureImport back;
    if (!ImportPicture(changed, {2}, again, back, error)) return "the export does not import: " + error;
    if (back.pictureBytes != import.pictureBytes || back.report.changed != 0 || back.report.rounded != 0)
        return "export then import changed the picture";

    ListingEdit edit;
    const std::string listing = BuildListing(game);
    if (!RewriteDataLines(listing, BuildSourceMap(listing), import.place.offset, import.pictureBytes, edit, error))
        return "the listing cannot take the picture: " + error;
    const std::string rewritten = ApplyListingEdit(listing, edit);
    const CompileResult before = CompileSource(listing);
    const CompileResult after = CompileSource(rewritten);
    if (!before.success || !after.success) return "the listing does not compile";
    for (std::size_t i = 0; i < changed.size(); ++i) {
        const std::uint8_t expected = before.image[i] == game[i] ? changed[i] : before.image[i];
        if (after.image[i] != expected) return Describe("the rewritten listing differs at offset %zX", i);
    }
    return {};
}

// A view's pixels decoded, then encoded over the same bytes: nothing changes
// and nothing is reported rounded; the picture the previews draw has the same
// colours. With throughPng, also through a PNG file written either way.
inline std::string CheckViewComesBack(ByteView game, const PixelView& view, bool throughPng) {
    std::uint64_t missing = 0;
    const RgbaImage image = ViewRgba(game, view, missing);
    if (missing != 0) return "a view inside the file has missing pixels";
    const auto first = game.begin() + static_cast<std::ptrdiff_t>(view.offset);
    Bytes bytes(first, first + static_cast<std::ptrdiff_t>(view.ByteCount()));
    ImportReport report;
    std::string error;
    if (!ConvertView(image, view.format, view.width, bytes, report, error))
        return std::string(ViewFormatName(view.format)) + ": its own pixels are refused: " + error;
    if (!std::equal(bytes.begin(), bytes.end(), first) || report.changed != 0 || report.rounded != 0)
        return std::string(ViewFormatName(view.format)) + ": decoding then encoding changed the bytes";
    const Picture picture = ViewPicture(game, view, {1, 2, 3});
    for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
        const std::uint8_t* p = image.rgba.data() + 4 * i;
        const Rgb shown = picture.pixels[i];
        // The previews show F81Fh white; everything else alike.
        if (p[3] == 255 && (shown != Rgb{p[0], p[1], p[2]}))
            return Describe("%s: pixel %zu differs between the picture and the RGBA",
                            std::string(ViewFormatName(view.format)).c_str(), i);
    }
    if (!throughPng) return {};
    for (const PngEffort effort : {PngEffort::Small, PngEffort::Fast}) {
        Bytes png;
        if (!EncodePng(image, png, error, effort)) return "the export failed: " + error;
        ViewImport back;
        if (!ImportView(game, view, png, back, error)) return "the export does not import: " + error;
        if (!std::equal(back.viewBytes.begin(), back.viewBytes.end(), first) || back.report.changed != 0)
            return "export then import changed the view";
    }
    return {};
}

// Input: a format byte, a count n and n bytes for the view, then a PNG file
// (chunk checksums made right). The view lies in data segment 1 of a small
// game, between bytes that must never change; its size is the one the PNG
// claims when that is small, else taken from the input. Decoding the view in
// every format and encoding it gives its bytes back; importing the PNG never
// crashes, gives a reason when refused, and otherwise changes only the
// view's bytes (for a grey format, none of the bits after a row's last
// pixel), reports no more pixels than the view has, and exports back to a
// picture that imports unchanged.
inline std::string CheckViewImport(ByteView data) {
    constexpr std::uint64_t kMaxPixels = 1u << 12;
    const ViewFormat format = kViewFormats[data.empty() ? 0 : data[0] % kViewFormats.size()];
    const std::size_t count = data.size() > 1 ? std::min<std::size_t>(data[1], data.size() - 2) : 0;
    const ByteView raw = count > 0 ? data.subspan(2, count) : ByteView{};
    const Bytes png = WithPngChecksumsFixed(data.size() > 2 + count ? data.subspan(2 + count) : ByteView{});

    std::uint32_t width = 1 + (count % 23), height = 1 + (count % 7);
    if (png.size() >= 24) {
        const std::uint32_t w = static_cast<std::uint32_t>(png[16]) << 24 | png[17] << 16 | png[18] << 8 | png[19];
        const std::uint32_t h = static_cast<std::uint32_t>(png[20]) << 24 | png[21] << 16 | png[22] << 8 | png[23];
        if (w > 0 && h > 0 && w <= 0xFFFF && h <= 0xFFFF && static_cast<std::uint64_t>(w) * h <= kMaxPixels) {
            width = w;
            height = h;
        }
    }
    PixelView view{0, static_cast<int>(width), static_cast<int>(height), format};
    Bytes viewBytes(view.ByteCount());
    for (std::size_t i = 0; i < viewBytes.size(); ++i)
        viewBytes[i] = raw.empty() ? static_cast<std::uint8_t>(i * 37) : raw[i % raw.size()];

    constexpr std::size_t kGuard = 3;  // bytes before and after the view
    layout::GameSpec holder;
    holder.code = {0x8000};
    holder.screenWidth = 0;
    holder.screenHeight = 0;
    Bytes segment(kGuard, 0xA5);
    segment.insert(segment.end(), viewBytes.begin(), viewBytes.end());
    segment.insert(segment.end(), kGuard, 0x5A);
    holder.segments = {segment};
    const Bytes game = layout::BuildGame(holder);
    view.offset = ReadSegmentPointers(game).entry[kPointerFirstSegment] + kGuard;

    for (const ViewFormat f : kViewFormats) {
        // The same bytes, as many whole rows of the format as they hold.
        PixelView as{view.offset, view.width, 1, f};
        as.height = static_cast<int>(std::min<std::uint64_t>(view.ByteCount() / as.RowBytes(), 0xFFFF));
        if (as.height == 0) continue;
        if (std::string why = CheckViewComesBack(game, as, f == format); !why.empty()) return why;
    }

    ViewImport import;
    std::string error;
    if (!ImportView(game, view, png, import, error)) {
        if (error.empty()) return "a refusal without a reason";
        return {};
    }
    if (!error.empty()) return "an accepted import with an error";
    const std::uint64_t pixels = static_cast<std::uint64_t>(width) * height;
    const ImportReport& r = import.report;
    if (import.viewBytes.size() != view.ByteCount()) return "the new bytes are not the view's size";
    if (r.changed > pixels || r.rounded > pixels || r.transparent + r.opaqueTurnedTransparent > pixels)
        return "the report counts more pixels than the view has";
    if (IsGreyFormat(format) && (r.transparent != 0 || r.opaqueTurnedTransparent != 0))
        return "a grey view reports transparency";
    Bytes changed = game;
    std::copy(import.viewBytes.begin(), import.viewBytes.end(), changed.begin() + view.offset);
    std::uint64_t differing = 0;
    for (std::uint64_t i = 0; i < view.ByteCount(); ++i) differing += changed[view.offset + i] != game[view.offset + i];
    if (r.changed == 0 && differing != 0) return "bytes changed, yet the report says no pixel did";
    const int bits = ViewFormatBits(format);
    const std::uint64_t usedBits = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bits);
    if (usedBits % 8 != 0) {
        const std::uint8_t spare = static_cast<std::uint8_t>(0xFFu >> (usedBits % 8));
        for (std::uint32_t y = 0; y < height; ++y) {
            const std::uint64_t last = view.offset + (y + 1) * view.RowBytes() - 1;
            if ((changed[last] & spare) != (game[last] & spare))
                return Describe("row %u: the bits after the last pixel changed", y);
        }
    }
    if (std::string why = CheckViewComesBack(changed, view, true); !why.empty()) return "after the import: " + why;
    return {};
}

// The game the notes harness places its notes in: code words that repeat (so
// that a moved note has more than one place to be found at), graphics, an
// icon, five 2 x 1 screens and two data segments. The seeds in make_seeds.cpp
// write their notes on these words.
inline const Bytes& NotesGame() {
    static const Bytes game = [] {
        layout::GameSpec g;
        g.code = {0x8000, 0x4002, 0x8000, 0x1FFE, 0x8000, 0x4002, 0x8000, 0x1234, 0x8000, 0x4002};
        g.graphics = {1, 2, 3};
        g.icon = Bytes(kIconSize, 0xF8);
        g.screenWidth = 2;
        g.screenHeight = 1;
        g.segments = {Bytes(24, 0x55), std::nullopt, Bytes(5, 0xAA)};
        return layout::BuildGame(g);
    }();
    return game;
}

// Where PlaceNotes put each note in game: in its region, on its word (or,
// moved, on its word with the recorded neighbours within the search's reach),
// never two of a kind on one place nor one name twice, and a reason exactly
// for the notes it could not place.
inline std::string CheckNotesPlacement(const NotesFile& notes, ByteView game, const NotesPlacement& placement) {
    if (placement.places.size() != notes.notes.size()) return "not one place for every note";
    const GameMap map = MapGame(game);
    const MapRegion code = FindRegion(map, RegionKind::Code).value_or(MapRegion{RegionKind::Code, 0, kHeaderSize, 0});
    const auto wordAt = [&](std::uint64_t address) -> std::int32_t {
        if (address >= code.length / 2) return -1;
        return game[code.offset + 2 * address] << 8 | game[code.offset + 2 * address + 1];
    };
    std::set<std::pair<NoteKind, std::uint64_t>> taken;
    std::set<std::string> placedNames;
    for (std::size_t i = 0; i < notes.notes.size(); ++i) {
        const Note& n = notes.notes[i];
        const NotePlace& p = placement.places[i];
        if (p.placed != p.why.empty()) return Describe("note %zu: placed with a reason, or unplaced without one", i);
        if (!p.placed) continue;
        if (n.kind == NoteKind::DataComment) {
            const auto region = FindRegion(map, n.region, n.regionNumber);
            if (!IsNoteRegion(n.region) || !region || n.regionOffset >= region->length ||
                p.offset != region->offset + n.regionOffset)
                return Describe("note %zu: a data note placed outside its region", i);
        } else {
            if (p.wordAddress >= code.length / 2 || p.offset != code.offset + 2 * std::uint64_t{p.wordAddress})
                return Describe("note %zu: a code note placed outside the code", i);
            const std::uint64_t distance =
                p.wordAddress > n.wordAddress ? p.wordAddress - n.wordAddress : n.wordAddress - p.wordAddress;
            if (p.moved != (distance != 0)) return Describe("note %zu: moved says otherwise than its address", i);
            if (placement.baseDiffers) {
                if (wordAt(p.wordAddress) != n.words.at) return Describe("note %zu: placed on another word", i);
                if (p.moved &&
                    (distance > kNoteSearchWords ||
                     (n.words.before >= 0 && (p.wordAddress == 0 || wordAt(p.wordAddress - 1) != n.words.before)) ||
                     (n.words.after >= 0 && wordAt(p.wordAddress + 1) != n.words.after)))
                    return Describe("note %zu: moved to words that do not match", i);
            } else if (p.moved) {
                return Describe("note %zu: moved although the game is the one it was written for", i);
            }
        }
        const std::uint64_t place = n.kind == NoteKind::DataComment ? p.offset : p.wordAddress;
        if (!taken.emplace(n.kind, place).second) return Describe("note %zu: shares its place", i);
        if (n.kind == NoteKind::Name && !placedNames.insert(n.text).second)
            return Describe("note %zu: its name stands twice", i);
    }
    return {};
}

// Any text read as notes: what is written and read back holds the same base,
// the same notes and views, the same kept lines (none damaged that was not), and writes
// the same text again. Placed in a small game, once with another base and
// once with the game's own, where every note stands at its recorded place.
inline std::string CheckNotes(std::string_view text) {
    const NotesFile first = ReadNotes(text);
    const std::string written = WriteNotes(first);
    const NotesFile second = ReadNotes(written);
    const auto sorted = [](std::vector<Note> notes) {
        std::stable_sort(notes.begin(), notes.end(), NoteSortsBefore);
        return notes;
    };
    const auto keptLines = [](const NotesFile& f) {
        std::vector<std::pair<std::string, bool>> lines;  // text, damaged
        for (const KeptLine& k : f.kept)
            if (!k.text.empty()) lines.emplace_back(k.text, !k.reason.empty());
        return lines;
    };
    const auto wholes = [](const NotesFile& f) {
        std::multiset<std::string> reasons;  // what the file lacks as a whole
        for (const KeptLine& k : f.kept)
            if (k.text.empty()) reasons.insert(k.reason);
        return reasons;
    };
    if (second.base != first.base) return "the base read back differs";
    if (sorted(second.notes) != sorted(first.notes)) return "the notes read back differ";
    if (keptLines(second) != keptLines(first)) return "the kept lines read back differ";
    const auto viewsByPlace = [](std::vector<NamedView> views) {
        std::stable_sort(views.begin(), views.end(), [](const NamedView& a, const NamedView& b) {
            return std::tie(a.region, a.regionNumber, a.regionOffset, a.name) <
                   std::tie(b.region, b.regionNumber, b.regionOffset, b.name);
        });
        return views;
    };
    if (viewsByPlace(second.views) != viewsByPlace(first.views)) return "the views read back differ";
    const auto before = wholes(first);
    for (const std::string& reason : wholes(second))
        if (!before.contains(reason)) return "reading back finds a new fault: " + reason;
    if (WriteNotes(second) != written) return "writing what was read back gives another text";

    const Bytes& game = NotesGame();
    const NotesPlacement placement = PlaceNotes(first, game);
    if (std::string why = CheckNotesPlacement(first, game, placement); !why.empty()) return "other base: " + why;
    NotesFile own = first;
    own.base = BaseOf("notes game.rkp", game);
    const NotesPlacement ownPlacement = PlaceNotes(own, game);
    if (ownPlacement.baseDiffers) return "the game's own base differs";
    if (std::string why = CheckNotesPlacement(own, game, ownPlacement); !why.empty()) return "own base: " + why;
    const GameMap map = MapGame(game);
    const std::uint64_t words = FindRegion(map, RegionKind::Code)->length / 2;
    for (std::size_t i = 0; i < own.notes.size(); ++i) {
        const Note& n = own.notes[i];
        const auto region = FindRegion(map, n.region, n.regionNumber);
        const bool fits =
            n.kind == NoteKind::DataComment ? region && n.regionOffset < region->length : n.wordAddress < words;
        if (ownPlacement.places[i].placed != fits) return Describe("own base: note %zu placed: %d", i, !fits);
    }
    return {};
}

}  // namespace tessaly::fuzz
