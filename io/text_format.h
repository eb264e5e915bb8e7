// printf-style formatting into a std::string, for report texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tessaly {

template <typename... Args>
std::string Format(const char* format, Args... args) {
    int n = std::snprintf(nullptr, 0, format, args...);
    std::string out(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
    std::snprintf(out.data(), out.size() + 1, format, args...);
    return out;
}

// A file offset in a refusal: six upper-case digits at least and a small "h".
inline std::string HexOffsetText(std::uint64_t offset) {
    return Format("%06llXh", static_cast<unsigned long long>(offset));
}

}  // namespace tessaly
