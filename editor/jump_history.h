// Back and forward through the editor's jumps, like a browser's history.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace tessaly {

struct JumpHistory {
    std::vector<std::size_t> back;     // lines jumped from, latest last
    std::vector<std::size_t> forward;  // lines gone back from, latest last
    static constexpr std::size_t kLimit = 100;
};

// A jump from line `from`: it can be gone back to; the forward list is dropped.
inline void RecordJump(JumpHistory& h, std::size_t from) {
    if (!h.back.empty() && h.back.back() == from) {
        h.forward.clear();
        return;
    }
    if (h.back.size() == JumpHistory::kLimit) h.back.erase(h.back.begin());
    h.back.push_back(from);
    h.forward.clear();
}

// The line to go back to from `current`, which forward then returns to.
inline std::optional<std::size_t> GoBack(JumpHistory& h, std::size_t current) {
    if (h.back.empty()) return std::nullopt;
    std::size_t to = h.back.back();
    h.back.pop_back();
    h.forward.push_back(current);
    return to;
}

inline std::optional<std::size_t> GoForward(JumpHistory& h, std::size_t current) {
    if (h.forward.empty()) return std::nullopt;
    std::size_t to = h.forward.back();
    h.forward.pop_back();
    h.back.push_back(current);
    return to;
}

}  // namespace tessaly
