// xpm_to_png: writes the program's icon as a square PNG of the size an icon
// theme asks for. Run by the build; not installed.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "io/file_io.h"
#include "packaging/icon_image.h"

namespace {

int Fail(const std::string& path, const std::string& reason) {
    std::fprintf(stderr, "xpm_to_png: %s: %s\n", path.c_str(), reason.c_str());
    return 1;
}

// The PNG bytes of an 8-bit RGBA picture, or nothing with the encoder's reason.

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: xpm_to_png ICON.xpm SIZE OUTPUT.png\n");
        return 2;
    }
    const std::string input = argv[1], sizeText = argv[2], output = argv[3];
    int size = 0;
    try {
        std::size_t used = 0;
        size = std::stoi(sizeText, &used);
        if (used != sizeText.size()) size = 0;
    } catch (const std::exception&) {
        size = 0;
    }
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "xpm_to_png: the size '%s' is not a number from 1 to 1024\n", sizeText.c_str());
        return 2;
    }

    int errorNumber = 0;
    const auto file = tessaly::ReadWholeFile(input, errorNumber);
    if (!file) return Fail(input, "cannot be read");
    const std::string text(file->view().begin(), file->view().end());
    std::string error;
    const tessaly::RgbaImage icon = tessaly::ReadXpm(text, &error);
    if (!error.empty()) return Fail(input, error);

    tessaly::Bytes png;
    if (!tessaly::EncodePng(tessaly::ScaleImage(icon, size, size), png, error)) return Fail(output, error);
    if (!tessaly::WriteFileAtomically(output, png, &error)) return Fail(output, error);
    return 0;
}
