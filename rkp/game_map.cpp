#include "rkp/game_map.h"

#include <algorithm>

#include "io/text_format.h"

namespace tessaly {

std::string RegionName(RegionKind kind, int number) {
    switch (kind) {
        case RegionKind::Header: return "header";
        case RegionKind::Code: return "code";
        case RegionKind::GraphicsAndSound: return "graphics and sound";
        case RegionKind::Icon: return "icon";
        case RegionKind::ScreenImage: return Format("screen image %d", number);
        case RegionKind::DataSegment: return Format("data segment %d", number);
        case RegionKind::EndMark: return "end mark";
        case RegionKind::NoRegion: break;
    }
    return "no region";
}

GameMap MapRegions(const SegmentPointers& p, std::uint16_t screenWidth, std::uint16_t screenHeight,
                   std::uint64_t fileSize) {
    GameMap map;
    map.fileSize = fileSize;
    map.screenWidth = screenWidth;
    map.screenHeight = screenHeight;
    auto pointer = [&p](int k) -> std::uint64_t { return p.entry[static_cast<std::size_t>(k)]; };
    const std::uint64_t dataOffset = pointer(kPointerDataOffset), icon = pointer(kPointerIcon),
                        rock = pointer(kPointerRock);
    // Each block runs to the next present pointer.
    auto nextPresent = [&](int after) {
        for (int k = after + 1; k <= kPointerRock; ++k)
            if (pointer(k) != 0) return pointer(k);
        return rock;
    };

    map.declared.push_back({RegionKind::Header, 0, 0, kHeaderSize});
    map.declared.push_back({RegionKind::Code, 0, kHeaderSize, dataOffset});
    const std::uint64_t afterCode = icon != 0 ? icon : nextPresent(kPointerIcon);
    if (afterCode != dataOffset) map.declared.push_back({RegionKind::GraphicsAndSound, 0, dataOffset, afterCode});
    if (icon != 0) map.declared.push_back({RegionKind::Icon, 0, icon, icon + kIconSize});
    for (int k = kPointerFirstSegment; k <= kPointerLastSegment; ++k)
        if (pointer(k) != 0)
            map.declared.push_back({RegionKind::DataSegment, k - kPointerFirstSegment + 1, pointer(k), nextPresent(k)});
    if (rock != 0) map.declared.push_back({RegionKind::EndMark, 0, rock, rock + 4});

    // Claimed in header order, each from where the ones before it stopped.
    std::uint64_t covered = 0;
    auto claim = [&](RegionKind kind, int number, std::uint64_t from, std::uint64_t to) -> MapRegion& {
        MapRegion r{kind, number, std::min(std::max(from, covered), fileSize), 0};
        r.length = std::max(r.offset, std::min(to, fileSize)) - r.offset;
        covered = std::max(covered, r.End());
        return map.regions.emplace_back(r);
    };
    const std::uint64_t screenBytes = 2ull * screenWidth * screenHeight;
    for (const DeclaredBlock& b : map.declared) {
        if (b.kind == RegionKind::Code) {
            // Whole words only: an odd DATA-OFFSET leaves its last byte to no region.
            // A file that ends inside a word leaves that byte to no region too.
            const std::uint64_t words = b.to > kHeaderSize ? (b.to - kHeaderSize) / 2 : 0;
            MapRegion& code = claim(RegionKind::Code, 0, kHeaderSize, kHeaderSize + 2 * words);
            code.length -= code.length % 2;
            covered = code.End();
        } else if (b.kind == RegionKind::DataSegment && b.number == 1 && screenBytes != 0 && b.from < b.to) {
            // The screens fill data segment 1 from its start; one that would
            // begin at or past its end is absent, the last may be cut short.
            // "data segment 1" is what follows them, if anything does.
            std::uint64_t at = b.from;
            for (int screen = 1; screen <= 5 && at < b.to; ++screen, at += screenBytes)
                claim(RegionKind::ScreenImage, screen, at, std::min(at + screenBytes, b.to));
            if (at < b.to) claim(RegionKind::DataSegment, 1, at, b.to);
        } else {
            claim(b.kind, b.number, b.from, b.to);
        }
    }

    // The gaps between the regions and whatever follows the last of them.
    std::uint64_t at = 0;
    for (const MapRegion& r : map.regions) {
        if (r.offset > at) map.noRegion.push_back({RegionKind::NoRegion, 0, at, r.offset - at});
        at = std::max(at, r.End());
    }
    if (at < fileSize) map.noRegion.push_back({RegionKind::NoRegion, 0, at, fileSize - at});
    return map;
}

GameMap MapGame(ByteView file) {
    return MapRegions(ReadSegmentPointers(file), ScreenWidth(file), ScreenHeight(file), file.size());
}

std::optional<MapRegion> RegionAt(const GameMap& map, std::uint64_t offset) {
    // No byte lies in two regions, so the first that holds it is the one.
    for (const std::vector<MapRegion>* list : {&map.regions, &map.noRegion})
        for (const MapRegion& r : *list)
            if (offset >= r.offset && offset < r.End()) return r;
    return std::nullopt;
}

std::optional<MapRegion> FindRegion(const GameMap& map, RegionKind kind, int number) {
    for (const MapRegion& r : map.regions)
        if (r.kind == kind && r.number == number) return r;
    return std::nullopt;
}

}  // namespace tessaly
