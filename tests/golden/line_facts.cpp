// Prints what the editor knows of every line of a game's listing (or of a
// listing file): the line's file offset, the region it lies in and the help
// text F1 shows for it, so that the golden folder keeps all of it whole.
//
//   line_facts FILE
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "editor/hover_facts.h"
#include "editor/source_map.h"
#include "io/file_io.h"
#include "io/text_format.h"
#include "rkp/source_file.h"

namespace {

using namespace tessaly;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: line_facts FILE\n");
        return 2;
    }
    int error = 0;
    const auto file = ReadWholeFile(argv[1], error);
    if (!file) {
        std::fprintf(stderr, "line_facts: %s: %s\n", argv[1], std::strerror(error));
        return 1;
    }
    const std::string text = SourceTextForFile(file->view());
    const SourceMap map = BuildSourceMap(text);
    const std::vector<Region> regions = ListRegions(text, map);
    const std::vector<std::string_view> lines = SplitLines(text);
    const ListingContext context = MakeListingContext(text, map);
    std::string out;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        const std::optional<std::size_t> region = RegionOfLine(regions, map, line);
        out += Format("Li:%06zu offset %06llXh, %s\n", line + 1, static_cast<unsigned long long>(context.offsets[line]),
                      region ? regions[*region].name.c_str() : "no region");
        const std::string help = HelpText(context, line, lines[line], true);
        for (std::size_t at = 0; at < help.size();) {
            std::size_t end = help.find('\n', at);
            if (end == std::string::npos) end = help.size();
            out += "  " + help.substr(at, end - at) + "\n";
            at = end + 1;
        }
        if (out.size() > (1u << 20)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
