/*
 * Makes and applies binary patches in two formats. The checked one starts with "BPS1" and ends in
 * a footer of three CRC32s guarding source, target and patch. The unchecked one starts with
 * "PATCH" and holds offset records up to "EOF". ApplyPatch picks the format by its opening bytes
 * through DetectPatchFormat; the checked path reads the header, walks the actions once to validate
 * them and again to write the target, while the unchecked path copies the source and overwrites it
 * record by record. MakeBpsPatch and MakeIpsPatch both walk source and target side by side with
 * MatchLength, letting a changed stretch run on across short unchanged gaps, and DescribePatch
 * reads the same structures without a source to report counts, sizes and damage.
 */
#include "rkp/patch.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "io/text_format.h"
#include "rkp/match_length.h"

namespace tessaly {
namespace {

constexpr std::string_view kBpsMagic = "BPS1";
constexpr std::string_view kIpsMagic = "PATCH";
constexpr std::string_view kIpsEnd = "EOF";
// Three little-endian CRC32s, in order: the source, the target, then the patch itself up to them.
constexpr std::uint64_t kBpsFooterSize = 12;
// A record may not start at this offset: its three bytes would read as "EOF".
constexpr std::uint64_t kIpsEofOffset = 0x454F46;
// The most a two-byte size field holds; longer stretches are split over several records.
constexpr std::uint64_t kIpsLargestRecord = 0xFFFF;
// A plain record costs five bytes of offset and size; a shorter gap of
// unchanged bytes is cheaper to repeat inside the record than to close it.
constexpr std::uint64_t kIpsGapWorthClosing = 6;
// A run record costs eight bytes in all; shorter runs stay plain bytes.
constexpr std::uint64_t kIpsShortestRun = 9;
// Literal runs of the checked format end at an unchanged stretch this long.
constexpr std::uint64_t kBpsGapWorthClosing = 4;
// Numbers of more than 8 bytes would pass 2^56, beyond any real file.
constexpr int kBpsLongestNumber = 8;

// The low two bits of each action number; the bits above hold the length less one.
enum BpsAction : std::uint64_t { SourceRead = 0, TargetRead = 1, SourceCopy = 2, TargetCopy = 3 };

bool StartsWith(ByteView bytes, std::string_view magic) {
    return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

// Reads four bytes least significant first; the caller keeps offset + 4 inside bytes.
std::uint32_t Le32At(ByteView bytes, std::uint64_t offset) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | bytes[offset + static_cast<std::uint64_t>(i)];
    return v;
}

void AppendLe32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// ---- the checked format ----------------------------------------------------

void AppendNumber(Bytes& out, std::uint64_t value) {
    // Seven bits a byte, low bits first, the high bit marking the last byte; one is taken off
    // after each non-final byte so that every value has a single encoding: 127 is 0xFF, 128 is
    // 0x00 0x80 (low 0, value 1, minus one is 0, then 0x80).
    for (;;) {
        std::uint8_t low = value & 0x7F;
        value >>= 7;
        if (value == 0) {
            out.push_back(static_cast<std::uint8_t>(0x80 | low));
            return;
        }
        out.push_back(low);
        --value;
    }
}

// A SourceRead of 1 byte becomes 0; a TargetRead of 3 bytes becomes (2 << 2) | 1 = 9.
void AppendAction(Bytes& out, BpsAction action, std::uint64_t length) { AppendNumber(out, (length - 1) << 2 | action); }

// A cursor over bytes[pos, end): end stops numbers and literals before the footer, and error holds
// the first failure.
struct Reader {
    ByteView bytes;
    std::uint64_t pos = 0;
    std::uint64_t end = 0;
    std::string error;
};

// Undoes AppendNumber: each byte adds its low seven bits times shift, and each non-final byte also
// adds the next shift, so 0x00 0x80 reads as 0 + 128 + 0 = 128.
bool ReadNumber(Reader& r, std::uint64_t& out) {
    std::uint64_t value = 0, shift = 1;
    for (int i = 0;; ++i) {
        // Tested before a byte is read, so an eighth non-final byte fails rather than a ninth
        // being read.
        if (i == kBpsLongestNumber) {
            r.error = Format("damaged patch: a number at byte %llu is too large", (unsigned long long)r.pos);
            return false;
        }
        if (r.pos >= r.end) {
            r.error = "damaged patch: it ends in the middle of its actions";
            return false;
        }
        const std::uint8_t x = r.bytes[r.pos++];
        value += (x & 0x7Full) * shift;
        if (x & 0x80) break;
        shift <<= 7;
        value += shift;
    }
    out = value;
    return true;
}

struct BpsHeader {
    std::uint64_t sourceSize = 0, targetSize = 0;
    std::string metadata;
    std::uint32_t sourceCrc = 0, targetCrc = 0, patchCrc = 0, patchCrcActual = 0;
    std::uint64_t actionsFrom = 0, actionsEnd = 0;
};

struct BpsCounts {
    std::uint64_t sourceReads = 0, targetReads = 0, sourceCopies = 0, targetCopies = 0;
};

// Reads everything before the actions; the patch CRC is compared by the caller.
bool ReadBpsHeader(ByteView patch, BpsHeader& h, std::string& error) {
    // The magic, three one-byte numbers and the footer: 19 bytes at the least.
    if (patch.size() < kBpsMagic.size() + 3 + kBpsFooterSize) {
        error = "damaged patch: too short for its header and footer";
        return false;
    }
    const std::uint64_t footer = patch.size() - kBpsFooterSize;
    h.sourceCrc = Le32At(patch, footer);
    h.targetCrc = Le32At(patch, footer + 4);
    h.patchCrc = Le32At(patch, footer + 8);
    // Everything but the last four bytes, which hold the CRC it is compared with.
    h.patchCrcActual = Crc32(patch.first(patch.size() - 4));
    // The numbers start right after the magic and may not run into the footer.
    Reader r{patch, kBpsMagic.size(), footer, {}};
    std::uint64_t metadataSize = 0;
    if (!ReadNumber(r, h.sourceSize) || !ReadNumber(r, h.targetSize) || !ReadNumber(r, metadataSize)) {
        error = r.error;
        return false;
    }
    // Compared with what remains before the footer, so no sum can overflow.
    if (metadataSize > r.end - r.pos) {
        error = Format("damaged patch: its metadata (%llu bytes) is longer than the patch",
                       (unsigned long long)metadataSize);
        return false;
    }
    h.metadata.assign(reinterpret_cast<const char*>(patch.data() + r.pos), metadataSize);
    h.actionsFrom = r.pos + metadataSize;
    h.actionsEnd = footer;
    return true;
}

// Walks the actions. Without out, only checks that every action stays inside
// the source, the patch and the announced target; with out (sized to the
// target), also writes the target. source may be empty when out is null.
bool RunBpsActions(ByteView patch, const BpsHeader& h, ByteView source, Bytes* out, BpsCounts& counts,
                   std::string& error) {
    Reader r{patch, h.actionsFrom, h.actionsEnd, {}};
    std::uint64_t written = 0;
    // Where the next source copy and the next target copy read from; each copy moves its own
    // cursor by a signed delta, then by its length.
    std::int64_t sourceRelative = 0, targetRelative = 0;
    auto fail = [&](const char* what) {
        error = Format("damaged patch: %s (action at byte %llu)", what, (unsigned long long)r.pos);
        return false;
    };
    while (r.pos < r.end) {
        std::uint64_t data = 0;
        if (!ReadNumber(r, data)) {
            error = r.error;
            return false;
        }
        const std::uint64_t length = (data >> 2) + 1;
        // written never passes targetSize, so this subtraction cannot wrap.
        if (length > h.targetSize - written) return fail("it writes past the end of the announced target");
        switch (static_cast<BpsAction>(data & 3)) {
            case SourceRead:
                if (written + length > h.sourceSize) return fail("it reads past the end of the source");
                // A SourceRead takes the source bytes at the same offset as the target bytes it
                // writes.
                if (out) std::memcpy(out->data() + written, source.data() + written, length);
                ++counts.sourceReads;
                break;
            case TargetRead:
                if (length > r.end - r.pos) return fail("its literal bytes run past the end of the patch");
                if (out) std::memcpy(out->data() + written, patch.data() + r.pos, length);
                r.pos += length;
                ++counts.targetReads;
                break;
            case SourceCopy:
            case TargetCopy: {
                const bool fromSource = (data & 3) == SourceCopy;
                std::uint64_t encoded = 0;
                if (!ReadNumber(r, encoded)) {
                    error = r.error;
                    return false;
                }
                // The low bit is the sign and the rest the size: 5 is -2, 4 is +2.
                const std::int64_t delta = (encoded & 1 ? -1 : 1) * static_cast<std::int64_t>(encoded >> 1);
                std::int64_t& relative = fromSource ? sourceRelative : targetRelative;
                relative += delta;
                if (relative < 0) return fail("a copy starts before the beginning of the file");
                const auto from = static_cast<std::uint64_t>(relative);
                if (fromSource) {
                    if (from > h.sourceSize || length > h.sourceSize - from)
                        return fail("a copy reads past the end of the source");
                    if (out) std::memcpy(out->data() + written, source.data() + from, length);
                    ++counts.sourceCopies;
                } else {
                    // May overlap what it writes: copied byte by byte on purpose.
                    if (from >= written) return fail("a copy reads target bytes not yet written");
                    if (out) {
                        std::uint8_t* t = out->data();
                        // Overlap repeats bytes: from = written - 1 with length 4 writes the last
                        // byte four more times.
                        for (std::uint64_t i = 0; i < length; ++i) t[written + i] = t[from + i];
                    }
                    ++counts.targetCopies;
                }
                // The next copy of the same kind starts where this one ended unless its delta
                // moves it.
                relative += static_cast<std::int64_t>(length);
                break;
            }
        }
        written += length;
    }
    // Too few bytes is damage as much as too many.
    if (written != h.targetSize)
        return error = Format("damaged patch: it makes %llu bytes, not the %llu it announces",
                              (unsigned long long)written, (unsigned long long)h.targetSize),
               false;
    return true;
}

std::string WrongSourceMessage(std::uint32_t expectedCrc, std::uint64_t expectedSize, ByteView source) {
    std::string m = Format("this patch is for a file with CRC32 %08X; this one has %08X", expectedCrc, Crc32(source));
    if (expectedSize != source.size())
        m += Format(" (%llu bytes, not %llu)", (unsigned long long)source.size(), (unsigned long long)expectedSize);
    return m;
}

PatchResult ApplyBps(ByteView source, ByteView patch, const PatchLimits& limits) {
    PatchResult result;
    result.checked = true;
    BpsHeader h;
    if (!ReadBpsHeader(patch, h, result.error)) return result;
    if (h.patchCrc != h.patchCrcActual) {
        result.error = Format("damaged patch: its CRC32 is %08X, its footer says %08X", h.patchCrcActual, h.patchCrc);
        return result;
    }
    // Both size and CRC must match; wrongSource tells the caller this is the wrong file, not a
    // damaged patch.
    if (h.sourceSize != source.size() || Crc32(source) != h.sourceCrc) {
        result.error = WrongSourceMessage(h.sourceCrc, h.sourceSize, source);
        result.wrongSource = true;
        return result;
    }
    if (h.targetSize > limits.maxTarget) {
        result.error = Format("the patch would make a file of %llu bytes, more than the %llu this tool builds",
                              (unsigned long long)h.targetSize, (unsigned long long)limits.maxTarget);
        return result;
    }
    // Checked in full before the target is allocated, so that a patch that
    // announces a large file but cannot make it costs no memory.
    BpsCounts counts;
    if (!RunBpsActions(patch, h, source, nullptr, counts, result.error)) return result;
    Bytes target(h.targetSize);
    // Repeats the walk that just passed with the same patch and source, so its result is not
    // looked at.
    RunBpsActions(patch, h, source, &target, counts, result.error);
    // The last check: a patch that passes every bound can still build the wrong bytes.
    if (const std::uint32_t crc = Crc32(target); crc != h.targetCrc) {
        result.error = Format("the patched file has CRC32 %08X, the patch expects %08X", crc, h.targetCrc);
        return result;
    }
    result.target = std::move(target);
    return result;
}

// ---- the unchecked format --------------------------------------------------

void AppendBe(Bytes& out, std::uint64_t value, int bytes) {
    // Most significant byte first, as both IPS fields are stored.
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Three-byte offset, two-byte size, then the new bytes themselves.
void AppendPlainRecord(Bytes& out, ByteView target, std::uint64_t from, std::uint64_t length) {
    AppendBe(out, from, 3);
    AppendBe(out, length, 2);
    out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(from),
               target.begin() + static_cast<std::ptrdiff_t>(from + length));
}

// Writes target[from, to) as records: long runs of one value as run records,
// the rest as plain records of at most 65,535 bytes, none starting at the
// offset that reads as "EOF".
void AppendIpsRecords(Bytes& out, ByteView target, std::uint64_t from, std::uint64_t to) {
    std::uint64_t plainFrom = from;
    // Writes plainFrom to until as plain records of at most kIpsLargestRecord bytes, leaving
    // plainFrom at until.
    auto flushPlain = [&](std::uint64_t until) {
        while (plainFrom < until) {
            std::uint64_t length = std::min(until - plainFrom, kIpsLargestRecord);
            // kIpsEofOffset is above 0, so the step back stays in the file; the length grows by
            // one to still reach until, unless that passes the record limit, in which case the
            // loop writes the rest.
            if (plainFrom == kIpsEofOffset) {
                // One byte earlier: rewriting it with its own new value is harmless.
                --plainFrom;
                length = std::min(length + 1, kIpsLargestRecord);
            }
            AppendPlainRecord(out, target, plainFrom, length);
            plainFrom += length;
        }
    };
    std::uint64_t i = from;
    // For 20 equal bytes at 100 inside [90, 130): a plain record of 10 bytes at 90, a run record
    // at 100 of 20, then a plain record of 10 at 120.
    while (i < to) {
        std::uint64_t run = 1;
        while (i + run < to && target[i + run] == target[i] && run < kIpsLargestRecord) ++run;
        // A run at kIpsEofOffset stays among the plain bytes, where flushPlain moves its start.
        if (run >= kIpsShortestRun && i != kIpsEofOffset) {
            flushPlain(i);
            AppendBe(out, i, 3);
            AppendBe(out, 0, 2);
            AppendBe(out, run, 2);
            out.push_back(target[i]);
            // The run's bytes are now written; the pending plain stretch restarts after them.
            plainFrom = i + run;
        }
        // A short run is stepped over whole: its bytes stay in the pending plain stretch.
        i += run;
    }
    flushPlain(to);
}

PatchResult ApplyIps(ByteView source, ByteView patch, const PatchLimits& limits) {
    PatchResult result;
    // Starts from the source; records overwrite it and may lengthen it.
    Bytes out(source.begin(), source.end());
    std::uint64_t pos = kIpsMagic.size();
    const std::uint64_t n = patch.size();
    auto fail = [&](std::string what) {
        result.error = "damaged patch: " + what;
        return result;
    };
    for (;;) {
        // pos never passes n, so n - pos cannot wrap.
        if (n - pos < 3) return fail("it ends before its EOF mark");
        if (std::memcmp(patch.data() + pos, kIpsEnd.data(), 3) == 0) {
            pos += 3;
            break;
        }
        const std::uint64_t at = pos;
        if (n - pos < 5) return fail(Format("the record at byte %llu is cut off", (unsigned long long)at));
        const std::uint64_t offset =
            std::uint64_t{patch[pos]} << 16 | std::uint64_t{patch[pos + 1]} << 8 | patch[pos + 2];
        std::uint64_t size = std::uint64_t{patch[pos + 3]} << 8 | patch[pos + 4];
        pos += 5;
        // A size of 0 marks a run: two size bytes and one value byte follow.
        bool run = size == 0;
        if (run) {
            // Needs the two size bytes and the value byte.
            if (n - pos < 3) return fail(Format("the record at byte %llu is cut off", (unsigned long long)at));
            size = std::uint64_t{patch[pos]} << 8 | patch[pos + 1];
            pos += 2;
        } else if (n - pos < size) {
            return fail(Format("the record at byte %llu is cut off", (unsigned long long)at));
        }
        // Offsets reach at most 0xFFFFFF and sizes 0xFFFF, so the sum cannot overflow.
        if (offset + size > limits.maxTarget) {
            result.error = Format("the patch would make a file of %llu bytes, more than the %llu this tool builds",
                                  (unsigned long long)(offset + size), (unsigned long long)limits.maxTarget);
            return result;
        }
        // A record past the current end grows the file, the gap between filled with zeros.
        if (out.size() < offset + size) out.resize(offset + size, 0);
        if (run) {
            std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(offset), size, patch[pos]);
            pos += 1;
        } else {
            std::memcpy(out.data() + offset, patch.data() + pos, size);
            pos += size;
        }
    }
    // Exactly three bytes after EOF give a length to cut the file to; it may only shorten it.
    if (n - pos == 3) {
        const std::uint64_t size =
            std::uint64_t{patch[pos]} << 16 | std::uint64_t{patch[pos + 1]} << 8 | patch[pos + 2];
        if (size > out.size())
            return fail(Format("it cuts the file to %llu bytes, but the file has only %llu", (unsigned long long)size,
                               (unsigned long long)out.size()));
        out.resize(size);
    } else if (n != pos) {
        return fail(Format("%llu unexpected byte(s) after its EOF mark", (unsigned long long)(n - pos)));
    }
    result.target = std::move(out);
    return result;
}

}  // namespace

// zlib's CRC32 started from 0, the value the patch footers and the notes base carry.
std::uint32_t Crc32(ByteView bytes) { return static_cast<std::uint32_t>(crc32_z(0L, bytes.data(), bytes.size())); }

Bytes MakeBpsPatch(ByteView source, ByteView target, std::string_view metadata) {
    const std::uint64_t n = source.size(), t = target.size();
    Bytes out(kBpsMagic.begin(), kBpsMagic.end());
    out.reserve(64 + metadata.size());
    AppendNumber(out, n);
    AppendNumber(out, t);
    AppendNumber(out, metadata.size());
    out.insert(out.end(), metadata.begin(), metadata.end());

    // Files of different lengths: their common tail (moved as a whole by an
    // insertion or removal) comes from the source by one copy.
    std::uint64_t tail = 0;
    // With equal lengths the tail lines up and the SourceRead stretches take it. Source "ABCDE"
    // and target "ABXCDE" share a tail of 3 ("CDE"), giving SourceRead 2, TargetRead 1 ("X"),
    // SourceCopy 3 from source offset 2.
    if (n != t) {
        const std::uint64_t most = std::min(n, t);
        while (tail < most && source[n - 1 - tail] == target[t - 1 - tail]) ++tail;
    }
    const std::uint64_t linearEnd = t - tail;
    // SourceRead needs the same offset in both files, so it stays before the source's end and the
    // tail.
    const std::uint64_t sameRange = std::min(n, linearEnd);
    std::uint64_t i = 0;
    while (i < linearEnd) {
        const std::uint64_t same = i < sameRange ? MatchLength(source.data() + i, target.data() + i, sameRange - i) : 0;
        if (same > 0) {
            AppendAction(out, SourceRead, same);
            i += same;
            continue;
        }
        // A literal stretch: it runs on across changed bytes and across matching gaps shorter than
        // kBpsGapWorthClosing.
        std::uint64_t end = i + 1;
        while (end < linearEnd) {
            // Past the source's end, or at a changed byte, the byte can only be literal.
            if (end >= sameRange || source[end] != target[end]) {
                ++end;
                continue;
            }
            const std::uint64_t gap =
                MatchLength(source.data() + end, target.data() + end, std::min(sameRange - end, kBpsGapWorthClosing));
            // Four matching bytes end the literal; so does a gap reaching linearEnd, which the
            // next loop turns into a final SourceRead.
            if (gap >= kBpsGapWorthClosing || end + gap >= linearEnd) break;
            end += gap;
        }
        AppendAction(out, TargetRead, end - i);
        out.insert(out.end(), target.begin() + static_cast<std::ptrdiff_t>(i),
                   target.begin() + static_cast<std::ptrdiff_t>(end));
        i = end;
    }
    if (tail > 0) {
        AppendAction(out, SourceCopy, tail);
        // The only copy in the patch, so the source cursor starts at 0 and the delta (n - tail) is
        // positive, its sign bit 0.
        AppendNumber(out, (n - tail) << 1);  // relative to source offset 0, forwards
    }
    AppendLe32(out, Crc32(source));
    AppendLe32(out, Crc32(target));
    // Taken over all written so far: the whole patch but its last four bytes, as ReadBpsHeader
    // checks it.
    AppendLe32(out, Crc32(out));
    return out;
}

IpsMakeResult MakeIpsPatch(ByteView source, ByteView target) {
    IpsMakeResult result;
    const std::uint64_t n = source.size(), t = target.size();
    // The three-byte offset field bounds the target; larger files are refused rather than cut.
    if (t > kIpsLargestTarget) {
        result.error = Format("IPS patches address only 16 MiB (16777216 bytes); the new file has %llu: use .bps",
                              (unsigned long long)t);
        return result;
    }
    result.patch = Bytes(kIpsMagic.begin(), kIpsMagic.end());
    Bytes& out = result.patch;
    const std::uint64_t sameRange = std::min(n, t);
    std::uint64_t i = 0;
    while (i < t) {
        // Skips the bytes both files share at the same offset.
        if (i < sameRange) i += MatchLength(source.data() + i, target.data() + i, sameRange - i);
        if (i >= t) break;
        // A changed stretch: it goes on across gaps too short to be worth a new record.
        std::uint64_t end = i + 1;
        while (end < t) {
            // Bytes past the source's end always count as changed.
            if (end >= sameRange || source[end] != target[end]) {
                ++end;
                continue;
            }
            const std::uint64_t gap =
                MatchLength(source.data() + end, target.data() + end, std::min(sameRange - end, kIpsGapWorthClosing));
            // Six matching bytes end the record; a gap reaching the target's end ends it too.
            if (gap >= kIpsGapWorthClosing || end + gap >= t) break;
            end += gap;
        }
        AppendIpsRecords(out, target, i, end);
        i = end;
    }
    out.insert(out.end(), kIpsEnd.begin(), kIpsEnd.end());
    // Only a shorter target needs a length to cut to; the bytes of a longer one are already in its
    // records.
    if (t < n) AppendBe(out, t, 3);
    return result;
}

std::optional<PatchFormat> DetectPatchFormat(ByteView patch) {
    // The two openings differ in their first byte, so at most one can match.
    if (StartsWith(patch, kBpsMagic)) return PatchFormat::Bps;
    if (StartsWith(patch, kIpsMagic)) return PatchFormat::Ips;
    return std::nullopt;
}

PatchResult ApplyPatch(ByteView source, ByteView patch, const PatchLimits& limits) {
    const auto format = DetectPatchFormat(patch);
    if (!format) {
        PatchResult result;
        result.error = "not a patch file (it starts neither with \"BPS1\" nor with \"PATCH\")";
        return result;
    }
    return *format == PatchFormat::Bps ? ApplyBps(source, patch, limits) : ApplyIps(source, patch, limits);
}

PatchInfo DescribePatch(ByteView patch) {
    PatchInfo info;
    const auto format = DetectPatchFormat(patch);
    if (!format) {
        info.error = "not a patch file (it starts neither with \"BPS1\" nor with \"PATCH\")";
        return info;
    }
    info.format = *format;
    if (*format == PatchFormat::Bps) {
        BpsHeader h;
        if (!ReadBpsHeader(patch, h, info.error)) return info;
        info.sourceSize = h.sourceSize;
        info.targetSize = h.targetSize;
        info.sourceCrc = h.sourceCrc;
        info.targetCrc = h.targetCrc;
        info.patchCrc = h.patchCrc;
        info.patchCrcActual = h.patchCrcActual;
        info.metadata = h.metadata;
        BpsCounts counts;
        // With no source and no output only bounds are checked and actions counted; the counts
        // hold what was read before any failure.
        RunBpsActions(patch, h, {}, nullptr, counts, info.error);
        info.sourceReads = counts.sourceReads;
        info.targetReads = counts.targetReads;
        info.sourceCopies = counts.sourceCopies;
        info.targetCopies = counts.targetCopies;
        // A damaged action is reported before a CRC mismatch.
        if (info.error.empty() && h.patchCrc != h.patchCrcActual)
            info.error = Format("damaged patch: its CRC32 is %08X, its footer says %08X", h.patchCrcActual, h.patchCrc);
        return info;
    }
    // The unchecked format: walk the records without a source.
    std::uint64_t pos = kIpsMagic.size();
    const std::uint64_t n = patch.size();
    for (;;) {
        if (n - pos < 3) return info.error = "damaged patch: it ends before its EOF mark", info;
        if (std::memcmp(patch.data() + pos, kIpsEnd.data(), 3) == 0) {
            pos += 3;
            break;
        }
        if (n - pos < 5) return info.error = "damaged patch: a record is cut off", info;
        const std::uint64_t offset =
            std::uint64_t{patch[pos]} << 16 | std::uint64_t{patch[pos + 1]} << 8 | patch[pos + 2];
        std::uint64_t size = std::uint64_t{patch[pos + 3]} << 8 | patch[pos + 4];
        pos += 5;
        // A plain record is followed by its size in bytes; a run record by three.
        std::uint64_t skip = size;
        if (size == 0) {
            if (n - pos < 3) return info.error = "damaged patch: a record is cut off", info;
            size = std::uint64_t{patch[pos]} << 8 | patch[pos + 1];
            // Two size bytes and the value byte.
            skip = 3;
            ++info.runRecords;
        }
        if (n - pos < skip) return info.error = "damaged patch: a record is cut off", info;
        pos += skip;
        ++info.records;
        // Without a source this is the end of the furthest record, not the patched file's length.
        info.highestWritten = std::max(info.highestWritten, offset + size);
    }
    // Three bytes after EOF are the length the file is cut to.
    if (n - pos == 3)
        info.truncateTo = std::uint64_t{patch[pos]} << 16 | std::uint64_t{patch[pos + 1]} << 8 | patch[pos + 2];
    else if (n != pos)
        info.error = Format("damaged patch: %llu unexpected byte(s) after its EOF mark", (unsigned long long)(n - pos));
    return info;
}

}  // namespace tessaly
