// Patch files that carry the changes from one game to another without the
// game itself: the checked format (header "BPS1", CRC32 of source, target and
// patch in the footer) and the older unchecked one (header "PATCH", records of
// 3-byte offset and 2-byte size, "EOF").
//
// Applying never trusts the patch: every size and offset is checked before
// use, the output never grows past what the patch declares (and never past
// PatchLimits::maxTarget), and a failure leaves no partial result.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "rkp/rkp_format.h"

namespace tessaly {

enum class PatchFormat { Bps, Ips };

// CRC32 as zlib computes it (the polynomial every patch tool checks against).
std::uint32_t Crc32(ByteView bytes);

// The checked format. Unchanged runs at the same position become source
// reads, a common tail of files of different lengths one source copy, and the
// rest literal target bytes. metadata is stored as it stands.
Bytes MakeBpsPatch(ByteView source, ByteView target, std::string_view metadata = {});

// The unchecked format: changed bytes as records (runs of one byte value as
// run-length records), bytes appended to a longer target as records, and
// the truncation size after "EOF" when the target is shorter. Addresses stop
// at 16 MiB; a larger target gets a message instead.
struct IpsMakeResult {
    Bytes patch;
    std::string error;  // non-empty: no patch
};
inline constexpr std::uint64_t kIpsLargestTarget = 16u << 20;
IpsMakeResult MakeIpsPatch(ByteView source, ByteView target);

// How large a result applying may build. Games never pass 16 MiB; the
// default leaves room for other files without letting a hostile patch ask
// for gigabytes.
struct PatchLimits {
    std::uint64_t maxTarget = 256u << 20;
};

struct PatchResult {
    Bytes target;
    std::string error;         // non-empty: failed, target is empty
    bool wrongSource = false;  // the error is that the source is not the patch's original
    bool checked = false;      // the format checked source and target (false for the unchecked one)
};

std::optional<PatchFormat> DetectPatchFormat(ByteView patch);

// Applies a patch of either format (told apart by its header).
PatchResult ApplyPatch(ByteView source, ByteView patch, const PatchLimits& limits = {});

// What a patch says about itself, for a person.
struct PatchInfo {
    PatchFormat format = PatchFormat::Bps;
    std::string error;  // non-empty: the patch is damaged; the fields hold what could be read
    // Checked format
    std::uint64_t sourceSize = 0, targetSize = 0;
    std::uint32_t sourceCrc = 0, targetCrc = 0, patchCrc = 0, patchCrcActual = 0;
    std::string metadata;
    // Both formats: actions (records) by kind
    std::uint64_t sourceReads = 0, targetReads = 0, sourceCopies = 0, targetCopies = 0;
    std::uint64_t records = 0, runRecords = 0;
    std::optional<std::uint64_t> truncateTo;  // unchecked format
    std::uint64_t highestWritten = 0;         // unchecked format: end of the last byte written
};
PatchInfo DescribePatch(ByteView patch);

}  // namespace tessaly
