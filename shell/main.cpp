// tessaly: the desktop program for disassembling, editing and assembling game files.
#include "shell/widgets/platform.h"

int main(int argc, char** argv) { return tessaly::RunShell(argc, argv); }
