// Whether bytes begin as a PNG file does: the window asks this of a dropped
// file without a ".png" name before it treats the file as a picture.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "rkp/png_codec.h"
#include "support/table_rows.h"

namespace {

using namespace tessaly;

struct SignatureCase {
    std::string name;
    std::string bytes;
    bool png;
};
void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class PngSignature : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(PngSignature, OnlyTheWholeEightBytesCount) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_EQ(HasPngSignature(ByteView(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())),
              GetParam().png);
}

const std::string kPngFileHead("\x89PNG\r\n\x1A\n", 8);

INSTANTIATE_TEST_SUITE_P(
    Heads, PngSignature,
    ::testing::Values(SignatureCase{"SignatureAlone", kPngFileHead, true},
                      SignatureCase{"SignatureAndChunk", kPngFileHead + std::string("\0\0\0\rIHDR", 8), true},
                      SignatureCase{"Empty", "", false},
                      SignatureCase{"OneByteShort", kPngFileHead.substr(0, 7), false},
                      // A transfer that turned CR LF into LF: the file is damaged, not a PNG.
                      SignatureCase{"LineEndsConverted", std::string("\x89PNG\n\x1A\n\0", 8), false},
                      SignatureCase{"HighBitStripped", std::string("\x09PNG\r\n\x1A\n", 8), false},
                      SignatureCase{"Game", std::string("ROCK\0\0\0\0", 8), false}),
    tessaly::test::NameOfRow());

TEST(PngSignature, WhatTheEncoderWritesHasIt) {
    const RgbaImage image{2, 1, {1, 2, 3, 255, 4, 5, 6, 0}};
    Bytes png;
    std::string error;
    ASSERT_TRUE(EncodePng(image, png, error)) << error;
    EXPECT_TRUE(HasPngSignature(png));
    png[7] = 0;
    EXPECT_FALSE(HasPngSignature(png));
}

}  // namespace
