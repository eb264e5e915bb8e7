/*
 * Reads a game file's header fields, pointers and game map into a GameInfo and checks them,
 * recording each problem as a warning text plus the header offset of the field it concerns, or
 * kWholeGame. ReadGameInfo calls MapGame once. It copies the map's regions, checks its declared
 * blocks, then checks the pointer chain, the icon, the "ROCK" mark and any bytes in no region.
 * DescribeGame renders the result as text, passing the name through ShownName first. warnings and
 * warningFields are only ever appended together, so they stay parallel index for index.
 */
#include "rkp/game_info.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "io/text_format.h"
#include "rkp/game_map.h"

namespace tessaly {
// Pointer k is header field kFieldFirstPointer + k - 1, so k = 1 is that field itself; k is not
// range-checked here.
std::string PointerName(int k) {
    return std::string(HeaderFieldName(HeaderFields()[static_cast<std::size_t>(kFieldFirstPointer + k - 1)]));
}

namespace {

// The header field whose pointer begins a block; for the header itself, the
// field in which the file ends.
std::uint32_t BlockField(const DeclaredBlock& b, std::uint64_t fileSize) {
    // For the header, this finds the first field that does not fit wholly in the file. A 100-byte
    // file gives the first field whose offset + width exceeds 100; if every field fits, the result
    // is 0. Screen images and bytes in no region have no pointer field of their own and fall
    // through to kWholeGame.
    switch (b.kind) {
        case RegionKind::Header:
            for (const HeaderField& f : HeaderFields())
                if (fileSize < f.offset + f.width) return f.offset;
            return 0;
        case RegionKind::Code:
        case RegionKind::GraphicsAndSound: return PointerFieldOffset(kPointerDataOffset);
        case RegionKind::Icon: return PointerFieldOffset(kPointerIcon);
        case RegionKind::DataSegment: return PointerFieldOffset(kPointerFirstSegment + b.number - 1);
        case RegionKind::EndMark: return PointerFieldOffset(kPointerRock);
        case RegionKind::ScreenImage:
        case RegionKind::NoRegion: break;
    }
    return kWholeGame;
}

}  // namespace

GameInfo ReadGameInfo(ByteView file) {
    GameInfo info;
    const std::uint64_t size = file.size();
    // The only place warnings are added, which keeps the text and its field at the same index.
    auto warn = [&info](std::uint32_t field, std::string text) {
        info.warnings.push_back(std::move(text));
        info.warningFields.push_back(field);
    };
    info.fileSize = size;
    if (size < kHeaderSize)
        warn(BlockField({RegionKind::Header, 0, 0, kHeaderSize}, size),
             Format("the file ends inside the header (%llu of 160 bytes)", (unsigned long long)size));
    const HeaderField& name = HeaderFields()[kFieldProgramName];
    // Stops at the first zero, at the field's width or at the end of the file, so a truncated
    // header yields a partial name without reading past the data.
    for (std::uint64_t i = name.offset; i < name.offset + name.width && i < size && file[i] != 0; ++i)
        info.name += static_cast<char>(file[i]);
    info.screenWidth = ScreenWidth(file);
    info.screenHeight = ScreenHeight(file);
    info.loadAddress = ReadLe16(file, HeaderFields()[kFieldCodeAddress].offset);
    info.firstInstruction = ReadLe16(file, HeaderFields()[kFieldFirstInstruction].offset);
    const SegmentPointers p = info.pointers = ReadSegmentPointers(file);
    const GameMap map = MapGame(file);
    for (const MapRegion& r : map.regions) info.regions.push_back({RegionName(r), r.offset, r.End()});

    for (const DeclaredBlock& b : map.declared) {
        const std::string name = RegionName(b.kind, b.number);
        // Both checks are independent, so one block can collect two warnings.
        if (b.to < b.from) warn(BlockField(b, size), name + " ends before it begins: pointers out of order");
        if (b.to > size || b.from > size) warn(BlockField(b, size), name + " reaches past the end of the file");
    }

    const std::uint64_t dataOffset = p.entry[kPointerDataOffset], icon = p.entry[kPointerIcon],
                        rock = p.entry[kPointerRock];
    const std::uint32_t dataOffsetField = PointerFieldOffset(kPointerDataOffset);
    if (dataOffset < kHeaderSize) warn(dataOffsetField, "DATA-OFFSET lies inside the header");
    if (dataOffset % 2 != 0) warn(dataOffsetField, "DATA-OFFSET is odd: the code does not end on a whole word");
    // The expected CODE-SIZE is the code bytes over two: a DATA-OFFSET of 360 with a 160-byte
    // header expects 100 words. Checked only when DATA-OFFSET lies past the header, so the
    // subtraction cannot wrap.
    if (dataOffset >= kHeaderSize && p.entry[kPointerCodeSize] != (dataOffset - kHeaderSize) / 2)
        warn(PointerFieldOffset(kPointerCodeSize), "CODE-SIZE does not match DATA-OFFSET");
    if ((dataOffset > kHeaderSize ? (dataOffset - kHeaderSize) / 2 : 0) > 65536)
        warn(dataOffsetField, "the code is longer than 65536 words");
    // Zero pointers are skipped without updating previous, so order is checked across absent
    // blocks. For example, with DATA-OFFSET 600, an icon of 0 and DATA-SEG 1 at 500, DATA-SEG 1 is
    // flagged.
    std::uint64_t previous = dataOffset;
    for (int k = kPointerIcon; k <= kPointerRock; ++k) {
        std::uint64_t v = p.entry[static_cast<std::size_t>(k)];
        if (v == 0) continue;
        if (v > size)
            warn(PointerFieldOffset(k),
                 Format("pointer at %04XH points past the end of the file", PointerFieldOffset(k)));
        if (v < previous)
            warn(PointerFieldOffset(k),
                 Format("pointer at %04XH lies before the block in front of it", PointerFieldOffset(k)));
        previous = v;
    }
    // The listing writes the icon's 7,200 bytes whole; a block starting inside
    // them gets no line of its own and its pointer does not come back.
    if (icon != 0) {
        for (int k = kPointerFirstSegment; k <= kPointerRock; ++k) {
            std::uint64_t v = p.entry[static_cast<std::size_t>(k)];
            // A pointer equal to the icon's start is not flagged; only one landing strictly inside
            // its 7200 bytes is.
            if (v <= icon || v >= icon + kIconSize) continue;
            std::string name = k == kPointerRock ? std::string("POSITION_TEXT_'ROCK'")
                                                 : Format("DATA-SEG %d", k - kPointerFirstSegment + 1);
            warn(PointerFieldOffset(k), Format("pointer at %04XH (%s) points inside the icon, %llu bytes into its 7200",
                                               PointerFieldOffset(k), name.c_str(), (unsigned long long)(v - icon)));
        }
    }
    // All four bytes must lie inside the file before they are read.
    const bool rockInPlace = rock != 0 && rock + 4 <= size && file[rock] == 'R' && file[rock + 1] == 'O' &&
                             file[rock + 2] == 'C' && file[rock + 3] == 'K';
    const std::uint32_t rockField = PointerFieldOffset(kPointerRock);
    // The three cases exclude each other, so trailing bytes are reported only when "ROCK" is where
    // the pointer says.
    if (rock == 0) {
        warn(rockField, "POSITION_TEXT_'ROCK' is 0");
    } else if (!rockInPlace) {
        warn(rockField, "\"ROCK\" is not at POSITION_TEXT_'ROCK'");
    } else if (rock + 4 < size) {
        warn(kWholeGame, Format("%llu byte(s) follow \"ROCK\" (the listing leaves them out)",
                                (unsigned long long)(size - rock - 4)));
    }
    // What follows "ROCK" has its own warning above.
    const std::uint64_t listedEnd = rockInPlace ? rock + 4 : size;
    // The loop stops at the first gap starting at or past listedEnd, and a gap crossing it is
    // clipped. A gap of 500 to 519 with listedEnd 510 is reported as 500 to 509, 10 bytes.
    for (const MapRegion& gap : map.noRegion) {
        if (gap.offset >= listedEnd) break;
        const std::uint64_t to = std::min(gap.End(), listedEnd);
        warn(kWholeGame,
             Format("bytes %llu to %llu (%08llXH to %08llXH, %llu byte(s)) belong to no region",
                    (unsigned long long)gap.offset, (unsigned long long)(to - 1), (unsigned long long)gap.offset,
                    (unsigned long long)(to - 1), (unsigned long long)(to - gap.offset)));
    }
    return info;
}

std::string ShownName(std::string_view name) {
    std::string shown;
    for (char c : name) {
        // Letters of the code page stay; control characters would garble a terminal.
        const auto u = static_cast<unsigned char>(c);
        // This covers C0 controls and DEL, plus the five byte values that Windows-1252 leaves
        // undefined.
        const bool control = u < 0x20 || u == 0x7F || u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D;
        shown += control ? '?' : c;
    }
    return shown;
}

std::string DescribeGame(ByteView file) {
    const GameInfo info = ReadGameInfo(file);
    const SegmentPointers& p = info.pointers;
    std::string out;
    out += "Name:          " + ShownName(info.name) + "\n";
    out += Format("Screen:        %u x %u pixels\n", info.screenWidth, info.screenHeight);
    // DATA-OFFSET is passed twice so that it prints both in decimal and in hex.
    out += Format(
        "Code:          %u words (CODE-SIZE), DATA-OFFSET %u (%06XH), load address %04XH, first instruction %04XH\n",
        p.entry[kPointerCodeSize], p.entry[kPointerDataOffset], p.entry[kPointerDataOffset], info.loadAddress,
        info.firstInstruction);
    out += Format("File size:     %llu bytes\n\nPointers:\n", (unsigned long long)info.fileSize);
    for (int k = 1; k <= kPointerRock; ++k)
        out += Format("  %04XH  %-30s %10u  (%08XH)\n", PointerFieldOffset(k), PointerName(k).c_str(),
                      p.entry[static_cast<std::size_t>(k)], p.entry[static_cast<std::size_t>(k)]);
    out += "\nRegions:\n";
    for (const GameRegion& r : info.regions) {
        // Signed, so a region whose end lies before its start shows a negative length instead of a
        // wrapped huge one.
        long long length = static_cast<long long>(r.to) - static_cast<long long>(r.from);
        out += Format("  %-20s offset %10llu (%08llXH)  length %lld\n", r.name.c_str(), (unsigned long long)r.from,
                      (unsigned long long)r.from, length);
    }
    out += "\nWarnings:\n";
    // An empty list still prints a line, so the section is never blank.
    if (info.warnings.empty()) out += "  none\n";
    for (const std::string& w : info.warnings) out += "  " + w + "\n";
    return out;
}

}  // namespace tessaly
