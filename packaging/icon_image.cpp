/*
 * Reads an XPM picture from the string literals of its C source into row-major 8-bit RGBA, and
 * scales RGBA pictures by area. ReadXpm collects the literals, reads the first as WIDTH HEIGHT
 * COLOURS CHARS-PER-PIXEL, and builds a palette from the next COLOURS literals, keyed by their
 * leading characters. It then maps each of the next HEIGHT literals through that palette, one key
 * at a time. ScaleImage needs only a picture whose byte count matches its size, such as ReadXpm's
 * result, and keeps no state.
 */
#include "packaging/icon_image.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <optional>
#include <sstream>

namespace tessaly {

namespace {

// Larger pictures are no icon; the limit keeps a damaged values line from
// asking for gigabytes.
constexpr int kLargestSide = 4096;
// ReadXpm refuses a chars-per-pixel above this as out of range.
constexpr int kLargestCharsPerPixel = 4;

// The string literals of a C source, in order; comments are skipped.
std::vector<std::string> StringLiterals(std::string_view text, std::string* error) {
    std::vector<std::string> literals;
    // Only double-quoted strings are collected; everything else outside comments, such as braces,
    // commas and names, is stepped over one character at a time.
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "/*") == 0) {
            std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos) {
                *error = "a comment is not closed";
                return {};
            }
            at = end + 2;
        } else if (text.compare(at, 2, "//") == 0) {
            // A line comment ends at its newline, which the next pass steps over; with no newline,
            // find gives npos and the loop ends.
            at = text.find('\n', at);
        } else if (text[at] == '"') {
            std::string literal;
            ++at;
            // A newline before the closing quote stops the scan, so a literal never spans lines
            // and is reported as not closed.
            while (at < text.size() && text[at] != '"' && text[at] != '\n') {
                // A backslash keeps the next character as it stands: an escaped quote stays in the
                // literal as a quote, and an escaped n becomes a plain n, since no escape is
                // translated.
                if (text[at] == '\\' && at + 1 < text.size()) ++at;
                literal += text[at++];
            }
            if (at >= text.size() || text[at] != '"') {
                *error = "string " + std::to_string(literals.size() + 1) + " is not closed";
                return {};
            }
            ++at;
            literals.push_back(std::move(literal));
        } else {
            ++at;
        }
    }
    return literals;
}

// Splits on blanks, tabs and newlines; runs of them give no empty words.
std::vector<std::string> Words(std::string_view text) {
    std::istringstream in{std::string(text)};
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// Accepts only a whole decimal word: "16" gives 16, while "16x", "+16", an empty word or a value
// beyond int give nothing.
std::optional<int> Number(const std::string& word) {
    int value = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (ec != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return std::nullopt;
}

// Sets bit 0x20 of each input character before comparing, so "None" and "NONE" both match; only
// four-character values are tried.
bool IsNone(std::string_view value) {
    return value.size() == 4 &&
           std::equal(value.begin(), value.end(), "none", [](char a, char b) { return (a | 0x20) == b; });
}

// "#RGB", "#RRGGBB" or "#RRRRGGGGBBBB"; each channel keeps its top 8 bits.
std::optional<std::array<std::uint8_t, 4>> Colour(std::string_view value) {
    // None becomes transparent black, whose zero alpha keeps it out of the colour sums in
    // ScaleImage.
    if (IsNone(value)) return std::array<std::uint8_t, 4>{0, 0, 0, 0};
    if (value.empty() || value[0] != '#') return std::nullopt;
    value.remove_prefix(1);
    if (value.size() != 3 && value.size() != 6 && value.size() != 12) return std::nullopt;
    // One, two or four hex digits per channel, from the 3, 6 or 12 digits after '#'.
    const std::size_t digits = value.size() / 3;
    std::array<std::uint8_t, 4> rgba{0, 0, 0, 255};
    for (std::size_t channel = 0; channel < 3; ++channel) {
        int v = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            auto d = HexDigit(value[channel * digits + k]);
            if (!d) return std::nullopt;
            v = v * 16 + *d;
        }
        // A single digit times 17 repeats it, so #F80 gives 255, 136, 0; four digits drop their
        // low byte, so ABCD gives AB.
        if (digits == 1) v *= 17;
        if (digits == 4) v >>= 8;
        rgba[channel] = static_cast<std::uint8_t>(v);
    }
    return rgba;
}

bool IsColourKey(const std::string& word) {
    return word == "c" || word == "m" || word == "s" || word == "g" || word == "g4";
}

// The colour-visual value ("c") of one colour line; a value may hold blanks.
std::optional<std::string> ColourValue(std::string_view colourLine) {
    // Words after a "c" key, up to the next key word, are joined with single blanks, so "c #FF0000
    // s red" gives "#FF0000"; words under other keys are dropped, a later "c" starts the value
    // afresh, and a line with no "c" gives nothing.
    std::optional<std::string> colour;
    std::string key;
    for (const std::string& word : Words(colourLine)) {
        if (IsColourKey(word)) {
            key = word;
            if (key == "c") colour = "";
        } else if (key == "c") {
            if (!colour->empty()) *colour += ' ';
            *colour += word;
        }
    }
    return colour;
}

}  // namespace

RgbaImage ReadXpm(std::string_view text, std::string* error) {
    // Cleared first so that after any return an empty error means success and a non-empty one
    // names the first fault found.
    error->clear();
    std::vector<std::string> strings = StringLiterals(text, error);
    if (!error->empty()) return {};
    if (strings.empty()) {
        *error = "no XPM values line";
        return {};
    }
    // The first literal is the values line; words after the fourth are ignored.
    const std::vector<std::string> values = Words(strings[0]);
    std::optional<int> width, height, colours, charsPerPixel;
    if (values.size() >= 4) {
        width = Number(values[0]);
        height = Number(values[1]);
        colours = Number(values[2]);
        charsPerPixel = Number(values[3]);
    }
    if (!width || !height || !colours || !charsPerPixel) {
        *error = "the values line \"" + strings[0] + "\" is not WIDTH HEIGHT COLOURS CHARS-PER-PIXEL";
        return {};
    }
    if (*width < 1 || *height < 1 || *width > kLargestSide || *height > kLargestSide || *colours < 1 ||
        *charsPerPixel < 1 || *charsPerPixel > kLargestCharsPerPixel) {
        *error = "the values line \"" + strings[0] + "\" is out of range";
        return {};
    }
    // One values line, then COLOURS colour lines, then HEIGHT rows: a 16x16 picture with 4 colours
    // needs 21 strings, and any further literals are ignored.
    const std::size_t needed = 1 + static_cast<std::size_t>(*colours) + static_cast<std::size_t>(*height);
    if (strings.size() < needed) {
        *error = "the picture has " + std::to_string(strings.size()) + " strings; its values line asks for " +
                 std::to_string(needed);
        return {};
    }

    const std::size_t cpp = static_cast<std::size_t>(*charsPerPixel);
    // std::less<> lets find take a string_view slice of a row without building a string for every
    // pixel.
    std::map<std::string, std::array<std::uint8_t, 4>, std::less<>> palette;
    for (int i = 1; i <= *colours; ++i) {
        const std::string& line = strings[static_cast<std::size_t>(i)];
        if (line.size() < cpp) {
            *error = "colour line " + std::to_string(i) + " is too short";
            return {};
        }
        const std::string key = line.substr(0, cpp);
        const std::optional<std::string> value = ColourValue(std::string_view(line).substr(cpp));
        if (!value) {
            *error = "colour '" + key + "' has no colour (\"c\") value";
            return {};
        }
        const auto rgba = Colour(*value);
        if (!rgba) {
            *error = "colour '" + key + "' is \"" + *value + "\", not #RRGGBB or None";
            return {};
        }
        // emplace leaves the map as it was on a repeated key, so a false second marks a duplicate.
        if (!palette.emplace(key, *rgba).second) {
            *error = "colour '" + key + "' is defined twice";
            return {};
        }
    }

    RgbaImage image{*width, *height, {}};
    image.rgba.reserve(static_cast<std::size_t>(*width) * static_cast<std::size_t>(*height) * 4);
    for (int y = 0; y < *height; ++y) {
        const std::string& row = strings[1 + static_cast<std::size_t>(*colours) + static_cast<std::size_t>(y)];
        // Each row must hold exactly WIDTH keys: width 16 at 2 characters per pixel needs 32
        // characters.
        if (row.size() != cpp * static_cast<std::size_t>(*width)) {
            *error = "row " + std::to_string(y + 1) + " has " + std::to_string(row.size()) + " characters, not " +
                     std::to_string(cpp * static_cast<std::size_t>(*width));
            return {};
        }
        for (std::size_t x = 0; x < row.size(); x += cpp) {
            auto found = palette.find(std::string_view(row).substr(x, cpp));
            if (found == palette.end()) {
                *error = "row " + std::to_string(y + 1) + " uses the undefined colour '" + row.substr(x, cpp) + "'";
                return {};
            }
            // Appends R, G, B, A, so pixel (x, y) starts at byte 4 * (y * width + x).
            image.rgba.insert(image.rgba.end(), found->second.begin(), found->second.end());
        }
    }
    return image;
}

RgbaImage ScaleImage(const RgbaImage& source, int width, int height) {
    // Without the byte-count check, the indexing below would read past rgba.
    if (width < 1 || height < 1 || source.width < 1 || source.height < 1 ||
        source.rgba.size() != static_cast<std::size_t>(source.width) * static_cast<std::size_t>(source.height) * 4) {
        return {};
    }
    RgbaImage out{width, height, {}};
    out.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Measured in units where a source pixel is `width` units wide and a new
    // pixel `source.width` units, so every overlap is a whole number.
    const std::uint64_t sw = static_cast<std::uint64_t>(source.width), sh = static_cast<std::uint64_t>(source.height);
    const std::uint64_t dw = static_cast<std::uint64_t>(width), dh = static_cast<std::uint64_t>(height);
    // The length shared by two half-open spans, or 0 when they do not meet.
    auto overlap = [](std::uint64_t a0, std::uint64_t a1, std::uint64_t b0, std::uint64_t b1) {
        return std::min(a1, b1) > std::max(a0, b0) ? std::min(a1, b1) - std::max(a0, b0) : 0;
    };
    for (std::uint64_t y = 0; y < dh; ++y) {
        for (std::uint64_t x = 0; x < dw; ++x) {
            std::uint64_t alpha = 0;
            std::array<std::uint64_t, 3> colour{0, 0, 0};
            // New row y spans [y*sh, (y+1)*sh) and source row sy spans [sy*dh, (sy+1)*dh); the
            // loop starts at the first source row reaching into it and stops at the first one
            // beyond it. Shrinking 4 rows to 2, new row 0 spans [0,4) and takes source rows 0 and
            // 1 with weight 2 each.
            for (std::uint64_t sy = y * sh / dh; sy < sh && sy * dh < (y + 1) * sh; ++sy) {
                const std::uint64_t wy = overlap(y * sh, (y + 1) * sh, sy * dh, (sy + 1) * dh);
                // For a 2x enlargement of a one-pixel-wide source, sw is 1 and dw is 2: new pixel
                // 0 spans [0,1) and meets source pixel 0 in one unit, so the source pixel is
                // copied.
                for (std::uint64_t sx = x * sw / dw; sx < sw && sx * dw < (x + 1) * sw; ++sx) {
                    const std::uint64_t weight = wy * overlap(x * sw, (x + 1) * sw, sx * dw, (sx + 1) * dw);
                    const std::uint8_t* p = &source.rgba[(sy * sw + sx) * 4];
                    alpha += p[3] * weight;
                    // Colour is summed premultiplied by alpha, so a transparent source pixel adds
                    // nothing to any channel.
                    for (std::size_t c = 0; c < 3; ++c) colour[c] += std::uint64_t{p[c]} * p[3] * weight;
                }
            }
            std::uint8_t* q = &out.rgba[(y * dw + x) * 4];
            // The weights under one new pixel sum to sw * sh, its area in these units, so dividing
            // by it averages alpha; adding half first rounds to nearest.
            const std::uint64_t area = sw * sh;
            q[3] = static_cast<std::uint8_t>((alpha + area / 2) / area);
            for (std::size_t c = 0; c < 3; ++c) {
                // Dividing by the summed alpha weight undoes the premultiplication; a wholly
                // transparent result gets black.
                q[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>((colour[c] + alpha / 2) / alpha);
            }
        }
    }
    return out;
}

}  // namespace tessaly
