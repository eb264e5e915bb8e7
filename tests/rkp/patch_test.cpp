// Patch files: tiny hand-built patches with the result or message each must
// give, make -> apply round trips on generated games, and cut patches.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "rkp/patch.h"
#include "support/game_builder.h"
#include "support/same_bytes.h"

namespace {

using tessaly::Bytes;
using namespace tessaly::test;

// Copies each character as one byte, so strings built with the "s suffix keep their embedded zero
// bytes. This matters for the IPS cases, where offsets and sizes hold zeros.
Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Writes every byte as two upper-case hex digits and a space, so 0x84 0x0C prints as "84 0C ". The
// PrintTo overloads use it to show a failing case's bytes.
void PrintBytes(const Bytes& bytes, std::ostream* os) {
    for (std::uint8_t b : bytes) {
        // Room for the two digits, the space and the terminating zero that snprintf writes.
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", b);
        *os << hex;
    }
}

// Appends the least significant byte first. For example, 0x1A2B3C4D appends 4D 3C 2B 1A, the byte
// order the footer CRCs are read in.
void AppendLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// ---- the checked format, by hand ------------------------------------------

// body: everything between "BPS1" and the footer (sizes, metadata, actions),
// written out byte by byte. The footer is computed unless a case spoils it.
struct BpsCase {
    std::string name;
    std::string source;
    Bytes body;
    std::string target;  // expected result
    std::string error;   // expected message start, instead of a result
    // Default allowance of 256 MiB (268435456 bytes), passed to ApplyPatch as PatchLimits;
    // LargerThanAllowed lowers it to 50.
    std::uint64_t limit = 256u << 20;
    // When set, the lowest bit of the patch's own CRC is flipped, so the last footer word no
    // longer matches the bytes before it.
    bool spoilPatchCrc = false;
    // When set, they replace the CRC32 of source or target in the footer. WrongOriginal and
    // ResultNotWhatFooterSays use them to make the footer disagree with the files.
    std::optional<std::uint32_t> sourceCrc{}, targetCrc{};
};

// Found by gtest for this parameter type, so a failure names the case and lists its body in hex
// rather than dumping raw struct bytes.
void PrintTo(const BpsCase& c, std::ostream* os) {
    *os << c.name << " body ";
    PrintBytes(c.body, os);
}

// The footer is three little-endian words: the source CRC, the target CRC, then the CRC of
// everything before it. The last word covers the header, the body and the first two words.
Bytes BpsPatch(const BpsCase& c) {
    Bytes patch = B("BPS1");
    patch.insert(patch.end(), c.body.begin(), c.body.end());
    AppendLe32(patch, c.sourceCrc.value_or(tessaly::Crc32(B(c.source))));
    // Error cases also take this from their target string. So SourceReadPastSource's footer still
    // claims the CRC of "ABCD", and the checks that are meant to fail are the only ones that do.
    AppendLe32(patch, c.targetCrc.value_or(tessaly::Crc32(B(c.target))));
    // XOR with 1 changes the last CRC only when spoilPatchCrc is set. Otherwise the word is the
    // true CRC of the preceding bytes.
    AppendLe32(patch, tessaly::Crc32(patch) ^ (c.spoilPatchCrc ? 1u : 0u));
    return patch;
}

Bytes Seq200() { return Sequence(200); }

// A result holds the target and no message, or the message (its start) and no bytes.
void ExpectTargetOrMessage(const tessaly::PatchResult& r, const tessaly::Bytes& target, const std::string& error) {
    // An empty expected message means the case must succeed with no error at all.
    if (error.empty()) {
        EXPECT_EQ(r.error, "");
        ExpectSameBytes(target, r.target);
    } else {
        // Only the first error.size() characters are compared, so cases give just the start of a
        // message. The whole message is streamed out on failure.
        EXPECT_EQ(r.error.substr(0, error.size()), error) << r.error;
        // A refused patch must give no bytes, not a partial file.
        EXPECT_TRUE(r.target.empty());
    }
}

class BpsApply : public ::testing::TestWithParam<BpsCase> {};

// Example trace of TargetCopyRepeatsWhatItWrites: 80 is an empty source and 87 a target of 7
// bytes. The next 80 is no metadata. 85 is kind 1 with length 2, so "ab" is read from the patch.
// 93 (13h = 4 << 2 | 3) is a target copy of 5 bytes whose offset byte 80 is 0. Because it reads
// bytes it is writing, it yields "ababa", for "abababa" in all.
TEST_P(BpsApply, GivesTheTargetOrTheMessage) {
    const BpsCase& c = GetParam();
    const tessaly::PatchResult r = tessaly::ApplyPatch(B(c.source), BpsPatch(c), tessaly::PatchLimits{c.limit});
    // BPS results report checked as true because the format carries CRCs; the IPS suite expects
    // false.
    EXPECT_TRUE(r.checked);
    ExpectTargetOrMessage(r, B(c.target), c.error);
}

// Action numbers: (length - 1) << 2 | kind, kind 0 source read, 1 target
// read, 2 source copy, 3 target copy; one byte 80h|n below 128.
INSTANTIATE_TEST_SUITE_P(
    Patches, BpsApply,
    ::testing::Values(
        BpsCase{"SourceReadOfAll", "ABCD", {0x84, 0x84, 0x80, 0x8C}, "ABCD", ""},
        BpsCase{"TargetReadThenSourceRead", "ABCD", {0x84, 0x84, 0x80, 0x85, 'x', 'y', 0x84}, "xyCD", ""},
        BpsCase{"SourceCopyForwardAndBack", "ABCD", {0x84, 0x84, 0x80, 0x86, 0x84, 0x86, 0x89}, "CDAB", ""},
        BpsCase{"TargetCopyRepeatsWhatItWrites", "", {0x80, 0x87, 0x80, 0x85, 'a', 'b', 0x93, 0x80}, "abababa", ""},
        BpsCase{"MetadataOnly", "", {0x80, 0x80, 0x83, 'x', 'y', 'z'}, "", ""},
        BpsCase{"CopiesPickAndChoose", "ABCDEF", {0x86, 0x83, 0x80, 0x86, 0x88, 0x82, 0x89}, "EFC", ""},
        // errors
        BpsCase{"PatchCrcSpoilt",
                "ABCD",
                {0x84, 0x84, 0x80, 0x8C},
                "ABCD",
                "damaged patch: its CRC32 is",
                256u << 20,
                true},
        BpsCase{"WrongOriginal",
                "ABCD",
                {0x84, 0x84, 0x80, 0x8C},
                "ABCD",
                "this patch is for a file with CRC32 1A2B3C4D; this one has DB1720A5",
                256u << 20,
                false,
                0x1A2B3C4Du},
        BpsCase{
            "OriginalOfOtherLength", "ABCD", {0x85, 0x84, 0x80, 0x8C}, "ABCD", "this patch is for a file with CRC32"},
        BpsCase{"SourceReadPastSource",
                "AB",
                {0x82, 0x84, 0x80, 0x8C},
                "ABCD",
                "damaged patch: it reads past the end of the source"},
        BpsCase{"SourceCopyBeforeStart",
                "ABCD",
                {0x84, 0x82, 0x80, 0x86, 0x83},
                "AB",
                "damaged patch: a copy starts before"},
        BpsCase{"SourceCopyPastEnd",
                "ABCD",
                {0x84, 0x82, 0x80, 0x86, 0x86},
                "AB",
                "damaged patch: a copy reads past the end of the source"},
        BpsCase{"TargetCopyOfNothingWritten",
                "",
                {0x80, 0x82, 0x80, 0x87, 0x80},
                "aa",
                "damaged patch: a copy reads target bytes not yet written"},
        BpsCase{"LiteralsPastPatchEnd",
                "",
                {0x80, 0x84, 0x80, 0x8D, 'a'},
                "aaaa",
                "damaged patch: its literal bytes run past"},
        BpsCase{"WritesPastAnnouncedTarget",
                "ABCD",
                {0x84, 0x82, 0x80, 0x8C},
                "AB",
                "damaged patch: it writes past the end"},
        BpsCase{"MakesLessThanAnnounced",
                "ABCD",
                {0x84, 0x84, 0x80, 0x84},
                "ABCD",
                "damaged patch: it makes 2 bytes, not the 4"},
        BpsCase{"NumberTooLarge",
                "ABCD",
                {0x84, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                "",
                "damaged patch: a number at byte"},
        BpsCase{
            "ActionCutOffByFooter", "ABCD", {0x84, 0x84, 0x80, 0x00}, "ABCD", "damaged patch: it ends in the middle"},
        BpsCase{"MetadataLongerThanPatch", "", {0x80, 0x80, 0x90}, "", "damaged patch: its metadata (16 bytes)"},
        BpsCase{"ResultNotWhatFooterSays",
                "ABCD",
                {0x84, 0x84, 0x80, 0x8C},
                "ABCD",
                "the patched file has CRC32 DB1720A5, the patch expects 00000001",
                256u << 20,
                false,
                std::nullopt,
                1u},
        BpsCase{"LargerThanAllowed",
                "",
                {0x80, 0xE4, 0x80},
                "",
                "the patch would make a file of 100 bytes, more than the 50",
                50}),
    [](const auto& info) { return info.param.name; });

TEST(BpsApply, NumbersOfTwoBytes) {
    // 200 is 48h 80h; a source read of 200 bytes is 796 = 1Ch 85h.
    const Bytes source = Seq200();
    // Body bytes: source size 200, target size 200, no metadata (80), then one source read of all
    // 200 bytes.
    Bytes patch = B("BPS1");
    for (std::uint8_t b : {0x48, 0x80, 0x48, 0x80, 0x80, 0x1C, 0x85}) patch.push_back(b);
    // Source and target are the same bytes here, so both footer CRCs are the CRC of the source.
    AppendLe32(patch, tessaly::Crc32(source));
    AppendLe32(patch, tessaly::Crc32(source));
    // The patch CRC is taken over the header, body and both CRCs just appended, as BpsPatch does.
    AppendLe32(patch, tessaly::Crc32(patch));
    const tessaly::PatchResult r = tessaly::ApplyPatch(source, patch);
    EXPECT_EQ(r.error, "");
    ExpectSameBytes(source, r.target);
}

TEST(BpsApply, ShorterThanHeaderAndFooter) {
    // Seven bytes are fewer than the four-byte mark plus the twelve-byte footer, so the patch is
    // refused before any number is read.
    const tessaly::PatchResult r = tessaly::ApplyPatch({}, B("BPS1\x80\x80\x80"));
    EXPECT_EQ(r.error, "damaged patch: too short for its header and footer");
}

TEST(BpsMake, EmptyToEmptyIsHeaderAndFooter) {
    const Bytes patch = tessaly::MakeBpsPatch({}, {});
    // Mark, source size 0, target size 0 and metadata length 0, with no actions.
    Bytes expected = B("BPS1\x80\x80\x80");
    // Both files are empty, so the source and target CRC words are both the CRC32 of no bytes.
    AppendLe32(expected, 0);
    AppendLe32(expected, 0);
    AppendLe32(expected, tessaly::Crc32(expected));
    ExpectSameBytes(expected, patch);
}

// ---- the unchecked format, by hand ----------------------------------------

struct IpsCase {
    std::string name;
    std::string source;
    std::string patch;
    std::string target;
    std::string error;
    // Same 256 MiB default as BpsCase; only LargerThanAllowed sets 1 MiB.
    std::uint64_t limit = 256u << 20;
};

void PrintTo(const IpsCase& c, std::ostream* os) {
    *os << c.name << " patch ";
    PrintBytes(B(c.patch), os);
}

class IpsApply : public ::testing::TestWithParam<IpsCase> {};

TEST_P(IpsApply, GivesTheTargetOrTheMessage) {
    const IpsCase& c = GetParam();
    const tessaly::PatchResult r = tessaly::ApplyPatch(B(c.source), B(c.patch), tessaly::PatchLimits{c.limit});
    // IPS carries no CRCs, so results from this format must report checked as false.
    EXPECT_FALSE(r.checked);
    ExpectTargetOrMessage(r, B(c.target), c.error);
}

using namespace std::string_literals;
// Each record is a three-byte offset and a two-byte size after the five-byte "PATCH". For example,
// Record puts "xy" at offset 1 of "ABCDEF", giving "AxyDEF". A size of 0 makes a run: RunRecord
// writes 'z' 3 times from offset 2. Three bytes after "EOF" give a length to cut to (2 in
// Truncation). Record offsets count from byte 5, where the first record starts.
INSTANTIATE_TEST_SUITE_P(
    Patches, IpsApply,
    ::testing::Values(
        IpsCase{"Record", "ABCDEF", "PATCH\0\0\1\0\2xyEOF"s, "AxyDEF", ""},
        IpsCase{"RunRecord", "ABCDEF", "PATCH\0\0\2\0\0\0\3zEOF"s, "ABzzzF", ""},
        IpsCase{"RecordPastTheEndGrowsWithZeros", "ABCD", "PATCH\0\0\x08\0\1qEOF"s, "ABCD\0\0\0\0q"s, ""},
        IpsCase{"Truncation", "ABCD", "PATCHEOF\0\0\2"s, "AB", ""},
        IpsCase{"NoRecords", "ABCD", "PATCHEOF", "ABCD", ""},
        // errors
        IpsCase{"NoEofMark", "ABCD", "PATCH\0\0\1\0\1x"s, "", "damaged patch: it ends before its EOF mark"},
        IpsCase{"RecordCutOff", "ABCD", "PATCH\0\0\1\0\5xEOF"s, "", "damaged patch: the record at byte 5 is cut off"},
        IpsCase{"RunRecordCutOff", "ABCD", "PATCH\0\0\1\0\0\0"s, "", "damaged patch: the record at byte 5 is cut off"},
        IpsCase{"BytesAfterEof", "ABCD", "PATCHEOFxy", "", "damaged patch: 2 unexpected byte(s) after its EOF mark"},
        IpsCase{"TruncationBeyondTheEnd", "ABCD", "PATCHEOF\0\0\x10"s, "",
                "damaged patch: it cuts the file to 16 bytes, but the file has only 4"},
        IpsCase{"LargerThanAllowed", "",
                "PATCH\xFF\xFF\xFF\0\0\xFF\xFF"
                "aEOF"s,
                "", "the patch would make a file of 16842750 bytes", 1u << 20},
        IpsCase{"NotAPatch", "ABCD", "HELLO", "", "not a patch file"}),
    [](const auto& info) { return info.param.name; });

// ---- make -> apply round trips --------------------------------------------

GameSpec SmallGame(std::size_t words, std::size_t segmentBytes) {
    GameSpec g;
    g.name = "ROUND TRIP";
    // Code words run 8000h, 8001h and on, wrapping every 256. For example, word 300 is 802Ch, so
    // games of 490, 500 and 510 words share their first 256 words.
    for (std::size_t i = 0; i < words; ++i) g.code.push_back(static_cast<std::uint16_t>(0x8000 + i % 256));
    g.icon = FilledIcon(0xF81F);
    // The second segment is always 777 bytes, so CodeGrows and DataGrows shift it without changing
    // its contents.
    g.segments = {Sequence(segmentBytes, 3), Sequence(777, 9)};
    return g;
}

// Takes the file by value and returns the altered copy. It XORs 5Ah into the bytes at 200, 200 +
// every and so on, so each touched byte differs and the first 200 stay as they were.
Bytes Scattered(Bytes file, int every) {
    for (std::size_t i = 200; i < file.size(); i += static_cast<std::size_t>(every)) file[i] ^= 0x5A;
    return file;
}

struct RoundTrip {
    std::string name;
    Bytes source, target;
    // An upper bound on the BPS patch size. Scattered allows 20 bytes per changed byte plus 60, so
    // a game of 9970 bytes would allow 260.
    std::size_t bpsAtMost;  // a patch larger than this has lost its way
};

void PrintTo(const RoundTrip& c, std::ostream* os) {
    *os << c.name << " (" << c.source.size() << " -> " << c.target.size() << " bytes)";
}

std::vector<RoundTrip> RoundTrips() {
    // Built once. Every case uses this same game as source or target, and the variants differ only
    // in code length or first-segment size.
    const Bytes game = BuildGame(SmallGame(500, 4000));
    return {
        {"EmptyToEmpty", {}, {}, 30},
        {"EmptyToGame", {}, game, game.size() + 40},
        {"GameToEmpty", game, {}, 40},
        {"Identical", game, game, 40},
        {"Scattered", game, Scattered(game, 997), 20 * (game.size() / 997) + 60},
        {"CodeGrows", game, BuildGame(SmallGame(510, 4000)), 200},
        {"CodeShrinks", game, BuildGame(SmallGame(490, 4000)), 200},
        {"DataGrows", game, BuildGame(SmallGame(500, 4100)), 400},
        {"DataShrinks", game, BuildGame(SmallGame(500, 3000)), 400},
    };
}

class PatchRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(PatchRoundTrip, BpsGivesTheTargetBack) {
    const RoundTrip& c = GetParam();
    // The metadata "note" is checked back by DescribePatch below, so it must be carried through
    // unchanged.
    const Bytes patch = tessaly::MakeBpsPatch(c.source, c.target, "note");
    EXPECT_LE(patch.size(), c.bpsAtMost);
    const tessaly::PatchResult r = tessaly::ApplyPatch(c.source, patch);
    EXPECT_EQ(r.error, "");
    ExpectSameBytes(c.target, r.target);
    // Reads the patch's header alone, without the source, and must report the same sizes and
    // metadata that went in.
    const tessaly::PatchInfo info = tessaly::DescribePatch(patch);
    EXPECT_EQ(info.error, "");
    EXPECT_EQ(info.metadata, "note");
    EXPECT_EQ(info.sourceSize, c.source.size());
    EXPECT_EQ(info.targetSize, c.target.size());
}

TEST_P(PatchRoundTrip, IpsGivesTheTargetBack) {
    const RoundTrip& c = GetParam();
    const tessaly::IpsMakeResult made = tessaly::MakeIpsPatch(c.source, c.target);
    // ASSERT, because applying a patch the maker refused would only add a second, misleading
    // failure.
    ASSERT_EQ(made.error, "");
    const tessaly::PatchResult r = tessaly::ApplyPatch(c.source, made.patch);
    EXPECT_EQ(r.error, "");
    ExpectSameBytes(c.target, r.target);
    EXPECT_EQ(tessaly::DescribePatch(made.patch).error, "");
}

INSTANTIATE_TEST_SUITE_P(Games, PatchRoundTrip, ::testing::ValuesIn(RoundTrips()),
                         [](const auto& info) { return info.param.name; });

TEST(IpsMake, AChangeAtTheOffsetThatReadsAsEofSurvives) {
    // A record starting at 454F46h would read as the end mark.
    Bytes source(0x454F50, 0);
    Bytes target = source;
    target[0x454F46] = 1;
    target[0x454F47] = 2;
    const tessaly::IpsMakeResult made = tessaly::MakeIpsPatch(source, target);
    ASSERT_EQ(made.error, "");
    const tessaly::PatchResult r = tessaly::ApplyPatch(source, made.patch);
    EXPECT_EQ(r.error, "");
    ExpectSameBytes(target, r.target);
}

TEST(IpsMake, RefusesTargetsPast16MiB) {
    // 16 MiB is 16777216 bytes. A target of exactly that size is allowed, and one byte more is
    // refused.
    const Bytes full(16u << 20, 7), over((16u << 20) + 1, 7);
    EXPECT_EQ(tessaly::MakeIpsPatch({}, full).error, "");
    // Compares the first 32 characters, which are exactly the quoted sentence start.
    EXPECT_EQ(tessaly::MakeIpsPatch({}, over).error.substr(0, 32), "IPS patches address only 16 MiB ");
}

// Every cut of a good patch is refused with a message, never half applied.
TEST(PatchCut, EveryPrefixIsRefused) {
    const Bytes game = BuildGame(SmallGame(40, 100));
    const Bytes changed = Scattered(game, 301);
    const Bytes bps = tessaly::MakeBpsPatch(game, changed);
    // The IPS maker's error is not checked here, as the target is far under 16 MiB.
    const Bytes ips = tessaly::MakeIpsPatch(game, changed).patch;
    // Both formats are tried, each at every length from 0 up to one byte short of the whole patch.
    for (const Bytes* patch : {&bps, &ips})
        for (std::size_t n = 0; n < patch->size(); ++n) {
            // Applies only the first n bytes of the good patch.
            const tessaly::PatchResult r = tessaly::ApplyPatch(game, tessaly::ByteView(patch->data(), n));
            EXPECT_NE(r.error, "") << "cut at " << n;
            EXPECT_TRUE(r.target.empty());
        }
}

}  // namespace
