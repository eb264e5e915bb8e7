#include "rkp/game_info.h"

#include <cstdio>
#include <string_view>
#include <vector>

#include "rkp/text_format.h"

namespace tessaly {
namespace {

std::string_view TrimLabel(std::string_view label) {
    while (!label.empty() && label.back() == ' ') label.remove_suffix(1);
    return label;
}

}  // namespace

std::string DescribeGame(ByteView file) {
    std::string out;
    std::vector<std::string> warnings;
    const std::uint64_t size = file.size();
    if (size < kHeaderSize) warnings.push_back(Format("the file ends inside the header (%llu of 160 bytes)", (unsigned long long)size));

    std::string name;
    for (std::uint64_t i = 0x08; i < 0x28 && i < size && file[i] != 0; ++i) {
        auto c = static_cast<unsigned char>(file[i]);
        // Letters of the code page stay; control characters would garble a terminal.
        const bool control = c < 0x20 || c == 0x7F || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
        name += control ? '?' : static_cast<char>(c);
    }
    const SegmentPointers p = ReadSegmentPointers(file);
    out += "Name:          " + name + "\n";
    out += Format("Screen:        %u x %u pixels\n", ScreenWidth(file), ScreenHeight(file));
    out += Format("Code:          %u words (CODE-SIZE), DATA-OFFSET %u (%06XH), load address %04XH, first instruction %04XH\n",
                  p.entry[kPointerCodeSize], p.entry[kPointerDataOffset], p.entry[kPointerDataOffset], ReadLe16(file, 0x44),
                  ReadLe16(file, 0x46));
    out += Format("File size:     %llu bytes\n\nPointers:\n", (unsigned long long)size);
    for (int k = 1; k <= kPointerRock; ++k) {
        const HeaderField& field = HeaderFields()[static_cast<std::size_t>(10 + k - 1)];
        out += Format("  %04XH  %-30.*s %10u  (%08XH)\n", PointerFieldOffset(k), (int)TrimLabel(field.label).size(),
                      field.label.data(), p.entry[static_cast<std::size_t>(k)], p.entry[static_cast<std::size_t>(k)]);
    }

    // Regions: each block runs to the next present pointer.
    struct Region {
        std::string name;
        std::uint64_t from, to;
    };
    std::vector<Region> regions;
    const std::uint64_t dataOffset = p.entry[kPointerDataOffset], icon = p.entry[kPointerIcon], rock = p.entry[kPointerRock];
    regions.push_back({"header", 0, kHeaderSize});
    regions.push_back({"code", kHeaderSize, dataOffset});
    std::uint64_t nextAfterCode = icon;
    if (icon == 0) {
        nextAfterCode = rock;
        for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k)
            if (p.entry[static_cast<std::size_t>(k)] != 0) {
                nextAfterCode = p.entry[static_cast<std::size_t>(k)];
                break;
            }
    }
    if (nextAfterCode != dataOffset) regions.push_back({"graphics and sound", dataOffset, nextAfterCode});
    if (icon != 0) regions.push_back({"icon", icon, icon + kIconSize});
    for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k) {
        std::uint64_t from = p.entry[static_cast<std::size_t>(k)];
        if (from == 0) continue;
        std::uint64_t to = rock;
        for (int n = k + 1; n <= kPointerRock; ++n)
            if (p.entry[static_cast<std::size_t>(n)] != 0) {
                to = p.entry[static_cast<std::size_t>(n)];
                break;
            }
        regions.push_back({Format("data segment %d", k - kPointerFirstSegment + 1), from, to});
    }
    regions.push_back({"end mark", rock, rock + 4});

    out += "\nRegions:\n";
    for (const Region& r : regions) {
        long long length = static_cast<long long>(r.to) - static_cast<long long>(r.from);
        out += Format("  %-20s offset %10llu (%08llXH)  length %lld\n", r.name.c_str(), (unsigned long long)r.from,
                      (unsigned long long)r.from, length);
        if (length < 0) warnings.push_back(r.name + " ends before it begins: pointers out of order");
        if (r.to > size || r.from > size) warnings.push_back(r.name + " reaches past the end of the file");
    }

    if (dataOffset < kHeaderSize) warnings.push_back("DATA-OFFSET lies inside the header");
    if (dataOffset % 2 != 0) warnings.push_back("DATA-OFFSET is odd: the code does not end on a whole word");
    if (dataOffset >= kHeaderSize && p.entry[kPointerCodeSize] != (dataOffset - kHeaderSize) / 2)
        warnings.push_back("CODE-SIZE does not match DATA-OFFSET");
    if ((dataOffset > kHeaderSize ? (dataOffset - kHeaderSize) / 2 : 0) > 65536)
        warnings.push_back("the code is longer than 65536 words");
    std::uint64_t previous = dataOffset;
    for (int k = kPointerIcon; k <= kPointerRock; ++k) {
        std::uint64_t v = p.entry[static_cast<std::size_t>(k)];
        if (v == 0) continue;
        if (v > size) warnings.push_back(Format("pointer at %04XH points past the end of the file", PointerFieldOffset(k)));
        if (v < previous) warnings.push_back(Format("pointer at %04XH lies before the block in front of it", PointerFieldOffset(k)));
        previous = v;
    }
    if (rock == 0) {
        warnings.push_back("POSITION_TEXT_'ROCK' is 0");
    } else if (rock + 4 > size || file[rock] != 'R' || file[rock + 1] != 'O' || file[rock + 2] != 'C' || file[rock + 3] != 'K') {
        warnings.push_back("\"ROCK\" is not at POSITION_TEXT_'ROCK'");
    } else if (rock + 4 < size) {
        warnings.push_back(Format("%llu byte(s) follow \"ROCK\" (the listing leaves them out)", (unsigned long long)(size - rock - 4)));
    }

    out += "\nWarnings:\n";
    if (warnings.empty()) out += "  none\n";
    for (const std::string& w : warnings) out += "  " + w + "\n";
    return out;
}

}  // namespace tessaly
