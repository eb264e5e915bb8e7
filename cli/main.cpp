// rkptool: the command line for batch work on game files and listings.
#include <iostream>
#include <string>
#include <vector>

#include "cli/rkptool.h"

int main(int argc, char** argv) {
    // Large pieces go straight to the file descriptors; nothing else mixes with them.
    std::ios::sync_with_stdio(false);
    return tessaly::RunRkptool(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
