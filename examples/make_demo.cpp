// Writes the sample game "TESSALY DEMO": a short DSP program of real
// instruction words, a graphics-and-sound block, a drawn icon, five drawn
// 320 x 240 screen images and a few small data segments. Everything is
// computed here with integer arithmetic, so every build writes the same bytes.
//
//   make_demo OUTPUT.rkp

#include <cstdint>
#include <cstdio>
#include <exception>
#include <initializer_list>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "io/output_file.h"
#include "isa/dsp_words.h"
#include "isa/opcode_table.h"
#include "rkp/game_layout.h"

namespace {

using tessaly::Bytes;
using namespace tessaly::dsp;

constexpr const char* kProgram = "make_demo";

// ---------------------------------------------------------------- code

// A few lines of assembly with symbolic targets, resolved once all labels are known.
struct Program {
    std::vector<std::uint16_t> words;
    std::map<std::string, int> labels;
    struct Fixup {
        std::size_t at;
        std::string label;
        std::uint16_t (*encode)(int offset, int arg);
        int arg;
    };
    std::vector<Fixup> fixups;
};

void Label(Program& p, const std::string& name) {
    if (!p.labels.emplace(name, static_cast<int>(p.words.size())).second)
        throw std::logic_error("label defined twice: " + name);
}

void Emit(Program& p, std::initializer_list<std::uint16_t> words) { p.words.insert(p.words.end(), words); }

void EmitBr(Program& p, const std::string& target) {
    p.fixups.push_back({p.words.size(), target, [](int off, int) { return Br(off); }, 0});
    p.words.push_back(0);
}

void EmitCall(Program& p, const std::string& target) {
    p.fixups.push_back({p.words.size(), target, [](int off, int) { return Call(off); }, 0});
    p.words.push_back(0);
}

void EmitBranch(Program& p, Cond c, const std::string& target) {
    p.fixups.push_back({p.words.size(), target, [](int off, int cond) { return Branch(static_cast<Cond>(cond), off); },
                        static_cast<int>(c)});
    p.words.push_back(0);
}

void EmitAgn(Program& p, int loop, const std::string& target) {
    p.fixups.push_back({p.words.size(), target, [](int off, int n) { return Agn(n, off); }, loop});
    p.words.push_back(0);
}

std::vector<std::uint16_t> Resolve(Program& p) {
    for (const auto& f : p.fixups) {
        const auto it = p.labels.find(f.label);
        if (it == p.labels.end() || it->second >= static_cast<int>(p.words.size()))
            throw std::logic_error("label without a code word: " + f.label);
        p.words[f.at] = f.encode(it->second - static_cast<int>(f.at), f.arg);
    }
    return p.words;
}

// Words that are illegal on purpose, to show how the listing marks them.
const std::set<std::uint16_t> kDeliberatelyIllegal = {0x4A00, 0xF123, 0xBD00};

constexpr int kLoop0 = 5, kLoop1 = 6, kHwflag = 8, kTimer0 = 23;  // control registers

std::vector<std::uint16_t> DemoCode() {
    Program p;
    const Op ADD = Op::ADD, AND = Op::AND, XOR = Op::XOR, MAX = Op::MAX, MIN = Op::MIN, NEG = Op::NEG, SUB = Op::SUB,
             SHRA = Op::SHRA, SHLL = Op::SHLL, SHLA = Op::SHLA;

    // Start-up: clear the frame counter, set the stack, prepare the screen.
    Label(p, "start");
    Emit(p, {Movl(0, 0x00), Movh(0, 0x00), Movl(12, 0x00), Movh(12, 0x7F), Movl(7, 0x0F), Mov(9, 12)});
    EmitCall(p, "init");

    // Main loop: read the keys, move the player if a key is down, draw, count frames.
    Label(p, "main_loop");
    EmitCall(p, "read_keys");
    Emit(p, {CmpImm(2, 0)});
    EmitBranch(p, Cond::Z, "no_input");
    EmitCall(p, "move_player");
    Label(p, "no_input");
    EmitCall(p, "draw_frame");
    Emit(p, {Load(0, 3, 4), AddImm(3, 1), Store(0, 3, 4), MovFromControl(10, kTimer0), CmpImm(3, 7)});
    EmitBranch(p, Cond::LT, "main_loop");
    Emit(p, {Bit(3, 0, 15)});
    EmitBranch(p, Cond::NZ, "game_over");
    Emit(p, {MovImm(3, 0), Store(0, 3, 4)});
    EmitBr(p, "main_loop");
    // Never reached: a jump table the program does not use yet.
    Emit(p, {0x4A00, 0xF123, 0xBD00});

    // Clear 64 words of working memory.
    Label(p, "init");
    Emit(p, {Movl(5, 0x20), Movh(5, 0x00), Mov(6, 5), MovlControl(kLoop1, 0x3F), MovImm(13, 0)});
    Label(p, "init_clear");
    Emit(p, {Store(1, 13, 6), AddImm(6, 2)});
    EmitAgn(p, 1, "init_clear");
    Emit(p, {MovToControl(kTimer0, 0), kRet});

    // Key state into r2: 0 when no key is down.
    Label(p, "read_keys");
    Emit(p, {MovFromControl(2, kHwflag), Alu(AND, 2, 7), Bit(3, 2, 3)});
    EmitBranch(p, Cond::NZ, "rk_pressed");
    Emit(p, {Movl(2, 0x00)});
    Label(p, "rk_pressed");
    Emit(p, {kRet});

    // Player position at [r9+2], kept between r10 and r11.
    Label(p, "move_player");
    Emit(p, {Load(2, 8, 9), Alu(ADD, 8, 2), Alu(MAX, 8, 10), Alu(MIN, 8, 11), Store(2, 8, 9)});
    EmitBranch(p, Cond::GE, "mp_done");
    Emit(p, {Alu(NEG, 8, 8)});
    Label(p, "mp_done");
    Emit(p, {kRet});

    // 240 rows of 64 pixel pairs: shade each pair and write it back.
    Label(p, "draw_frame");
    Emit(p, {Movl(4, 0x00), Movh(4, 0x20), MovlControl(kLoop0, 0xEF)});
    Label(p, "df_row");
    Emit(p, {MovlControl(kLoop1, 0x3F)});
    Label(p, "df_pixel");
    Emit(p, {Load(0xC, 5, 4), Multiply(2, 5, 6), Multiply(0, 5, 7), Shift(SHRA, 5, 4), Store(9, 5, 4)});
    EmitAgn(p, 1, "df_pixel");
    Emit(p, {AddImm(4, 4), Alu(SUB, 14, 4)});
    EmitAgn(p, 0, "df_row");
    EmitCall(p, "sound_tick");
    Emit(p, {kRet});

    // One sample of the tune: next value, clipped on overflow.
    Label(p, "sound_tick");
    Emit(p, {Load(0, 0, 1), Alu(XOR, 0, 13), AluPair(ADD, 0, 2)});
    EmitBranch(p, Cond::OV, "st_clip");
    Emit(p, {Shift(SHLL, 0, 1), Shift(SHLA, 1, 2)});
    EmitBr(p, "st_out");
    Label(p, "st_clip");
    Emit(p, {Movl(0, 0xFF), Movh(0, 0x7F)});
    Label(p, "st_out");
    Emit(p, {Store(0, 0, 1), kNop, kRet});

    // Lost: wait for the timer, clear everything and start again.
    Label(p, "game_over");
    Emit(p, {MovlControl(kLoop0, 0x80)});
    Label(p, "go_wait");
    Emit(p, {MovFromControl(1, kTimer0), kNop});
    EmitAgn(p, 0, "go_wait");
    EmitCall(p, "init");
    EmitBr(p, "start");
    return Resolve(p);
}

// Checks the generated code against the instruction table: only the
// deliberate words are illegal and every branch lands inside the code.
void CheckCode(const std::vector<std::uint16_t>& code) {
    const auto& tables = tessaly::Opcodes();
    for (std::size_t i = 0; i < code.size(); ++i) {
        const std::uint16_t w = code[i];
        if (tessaly::IsLegalWord(tables, w) == (kDeliberatelyIllegal.count(w) != 0))
            throw std::logic_error("unexpected legality of word " + std::to_string(w) + " at " + std::to_string(i));
        if (!tessaly::IsLegalWord(tables, w)) continue;
        if (const auto off = BranchOffset(w)) {
            const long target = static_cast<long>(i) + *off;
            if (target < 0 || target >= static_cast<long>(code.size()))
                throw std::logic_error("branch at " + std::to_string(i) + " leaves the code");
            if ((w >> 8 >= 0x4C && w >> 8 <= 0x4F && (w & 0xFF) == 0))
                throw std::logic_error("loop word at " + std::to_string(i) + " would not assemble again");
        }
    }
}

// ---------------------------------------------------------------- pictures and sound

std::uint16_t Rgb565(int r, int g, int b) {
    auto clamp = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
    return static_cast<std::uint16_t>((clamp(r) >> 3) << 11 | (clamp(g) >> 2) << 5 | (clamp(b) >> 3));
}

// Sine of angle/256 of a full turn, scaled to -127..127 (Bhaskara's approximation).
int Sine(int angle) {
    angle &= 0xFF;
    const int t = angle & 0x7F;
    const int num = 4 * t * (128 - t);
    const int value = 127 * num / (20480 - t * (128 - t));
    return angle < 128 ? value : -value;
}

int Abs(int v) { return v < 0 ? -v : v; }

// One sine period of 8-bit unsigned sound, then two 8 x 8 sprites.
Bytes GraphicsAndSound() {
    Bytes out;
    for (int i = 0; i < 128; ++i) out.push_back(static_cast<std::uint8_t>(128 + Sine(2 * i)));
    for (int sprite = 0; sprite < 2; ++sprite)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                const int d = Abs(2 * x - 7) + Abs(2 * y - 7);  // diamond ball / square block
                const bool inside = sprite == 0 ? d <= 8 : (x > 0 && x < 7 && y > 0 && y < 7);
                const std::uint16_t pixel = !inside       ? tessaly::kTransparentPixel
                                            : sprite == 0 ? Rgb565(255, 200 - 20 * d, 40)
                                                          : Rgb565(60 + 20 * y, 90, 200 - 10 * x);
                tessaly::layout::AppendWord(out, pixel);
            }
    return out;
}

// A rounded tile with a blue-to-teal gradient, a white "T" and a gold diamond;
// the corners outside the rounding are transparent.
Bytes Icon() {
    std::vector<std::uint16_t> px;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) {
            const int cx = x < 12 ? 12 - x : x > 47 ? x - 47 : 0;
            const int cy = y < 12 ? 12 - y : y > 47 ? y - 47 : 0;
            if (cx * cx + cy * cy > 144) {
                px.push_back(tessaly::kTransparentPixel);
                continue;
            }
            std::uint16_t c = Rgb565(20 + y, 60 + 2 * y, 200 - y);
            const bool bar = y >= 10 && y < 18 && x >= 12 && x < 48;
            const bool stem = y >= 18 && y < 50 && x >= 26 && x < 34;
            if (bar || stem) c = Rgb565(250, 250, 250);
            if (Abs(x - 45) + Abs(y - 42) <= 7) c = Rgb565(255, 190 + 5 * Abs(y - 42), 30);
            if (cx * cx + cy * cy > 110) c = Rgb565(10, 30, 90);  // dark rim
            px.push_back(c);
        }
    return tessaly::layout::WordsToBytes(px);
}

constexpr int kWidth = 320, kHeight = 240;

using Painter = std::uint16_t (*)(int x, int y);

// Sky, sun and rolling hills.
std::uint16_t Landscape(int x, int y) {
    const int sx = x - 240, sy = y - 60;
    if (sx * sx + sy * sy < 900) return Rgb565(255, 220, 60);
    const int hill = 170 + Sine(x) / 6 + Sine(3 * x + 40) / 12;
    if (y > hill) return Rgb565(30, 120 + (y - hill), 40);
    return Rgb565(40 + y / 2, 90 + y / 2, 230);
}

// Concentric rings in two alternating colours.
std::uint16_t Rings(int x, int y) {
    const int dx = x - kWidth / 2, dy = y - kHeight / 2;
    const int r2 = dx * dx + dy * dy;
    int r = 0;
    while ((r + 1) * (r + 1) <= r2) ++r;
    return (r / 12) % 2 ? Rgb565(240, 80 + r / 2, 40) : Rgb565(30, 30, 80 + r / 2);
}

// A chequerboard tinted by a diagonal gradient.
std::uint16_t Chequer(int x, int y) {
    const int tint = (x + y) * 255 / (kWidth + kHeight);
    return ((x / 20) + (y / 20)) % 2 ? Rgb565(tint, 255 - tint, 128) : Rgb565(tint / 4, 40, 255 - tint);
}

// Diamond-shaped rings around the centre, fading with distance.
std::uint16_t Diamonds(int x, int y) {
    const int d = Abs(x - kWidth / 2) + Abs(y - kHeight / 2);
    const int fade = 255 - d * 255 / 280;
    return Rgb565(fade * (d % 32) / 32, fade / 2, fade * (31 - d % 32) / 32);
}

// A plasma of three interfering waves.
std::uint16_t Plasma(int x, int y) {
    const int v = Sine(x * 2) + Sine(y * 3) + Sine((x + y) * 2) + 381;  // 0 .. 762
    return Rgb565(128 + Sine(v / 3), 128 + Sine(v / 3 + 85), 128 + Sine(v / 3 + 170));
}

Bytes ScreenImages() {
    const Painter painters[] = {Landscape, Rings, Chequer, Diamonds, Plasma};
    Bytes out;
    out.reserve(5 * kWidth * kHeight * 2);
    for (Painter paint : painters)
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) tessaly::layout::AppendWord(out, paint(x, y));
    return out;
}

// ---------------------------------------------------------------- small data segments

// A 20 x 15 tile map: walls round the edge, a few platforms.
Bytes LevelMap() {
    Bytes map;
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool wall = x == 0 || x == 19 || y == 0 || y == 14;
            const bool platform = (y == 10 && x > 3 && x < 9) || (y == 6 && x > 10 && x < 17);
            map.push_back(wall ? 1 : platform ? 2 : (x * 7 + y * 3) % 11 == 0 ? 3 : 0);
        }
    return map;
}

Bytes Texts() {
    const char text[] = "TESSALY DEMO\0PRESS PLAY\0GAME OVER\0HI-SCORE\0";
    return Bytes(text, text + sizeof text - 1);
}

// Eight entries: three initials and a little-endian score, padded to 6 bytes.
Bytes HighScores() {
    const char* initials[] = {"ACE", "BOB", "CAT", "DOT", "EVE", "FOX", "GUS", "HAL"};
    Bytes out;
    for (int i = 0; i < 8; ++i) {
        out.insert(out.end(), initials[i], initials[i] + 3);
        const int score = 5000 - 600 * i;
        out.push_back(static_cast<std::uint8_t>(score));
        out.push_back(static_cast<std::uint8_t>(score >> 8));
        out.push_back(0);
    }
    return out;
}

tessaly::layout::GameSpec DemoGame() {
    tessaly::layout::GameSpec g;
    g.name = "TESSALY DEMO";
    g.sysSdramSpace = 0x0200;
    g.gameAttribute = 0x0001;
    g.screenWidth = kWidth;
    g.screenHeight = kHeight;
    g.codeAddress = 0x0000;
    g.codeCall = 0x0000;
    g.dataAddress = 0x2000;
    g.dataSize = 0x1000;
    g.stackAddress = 0x7F00;
    g.stackSize = 0x0100;
    g.code = DemoCode();
    CheckCode(g.code);
    g.graphics = GraphicsAndSound();
    g.icon = Icon();
    g.segments = {ScreenImages(), LevelMap(), Texts(), std::nullopt, HighScores()};
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    return tessaly::output::GeneratorMain(kProgram, argc, argv, [] { return tessaly::layout::BuildGame(DemoGame()); });
}
