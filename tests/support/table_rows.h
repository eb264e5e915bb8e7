// Names and printed forms for the rows of parameterised tables, so that a
// failing row reads as what it is ("Word4A00", "ADD r0,r1") instead of an
// index and a raw memory dump.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <string_view>

namespace tessaly::test {

// An instruction or pixel word as four hex digits.
inline std::string Hex4(unsigned word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", word & 0xFFFFu);
    return text;
}

// Letters and digits kept, every run of anything else one underscore: a
// valid test name made from any text.
inline std::string RowNameFromText(std::string_view text) {
    std::string name;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
        else if (!name.empty() && name.back() != '_') name += '_';
    }
    while (!name.empty() && name.back() == '_') name.pop_back();
    return name.empty() ? "Blank" : name;
}

// The row name generator for tables whose case struct has a `name`.
struct NameOfRow {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.name);
    }
};

}  // namespace tessaly::test
