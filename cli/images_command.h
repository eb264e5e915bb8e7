// rkptool images: the game's icon and first five screen images as PNG files.
#pragma once

#include <string>

namespace tessaly {

// Writes icon.png (60 × 60) and screen1.png to screen5.png (SCREEN-WIDTH ×
// SCREEN-HEIGHT) into outDir, creating it when missing. Each file appears
// only when complete. Problems go to standard error as "rkptool: PATH:
// reason"; returns 0 on success, 1 on failure.
int RunImagesCommand(const std::string& gamePath, const std::string& outDir);

}  // namespace tessaly
