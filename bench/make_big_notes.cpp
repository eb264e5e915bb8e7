// Writes GAME.notes for a benchmark game: 10,000 names and 10,000 comments on
// words spread over the whole code, with the game as their base, the way a
// modder's notes look after weeks of work.
#include <cstdio>
#include <filesystem>
#include <string>

#include "io/file_io.h"
#include "io/text_format.h"
#include "rkp/game_map.h"
#include "rkp/notes_file.h"

// Needs exactly one argument, the game's path, and exits 2 on a wrong count, 1 when the game
// cannot be read, has too little code or the notes cannot be written, and 0 otherwise.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_big_notes GAME\n");
        return 2;
    }
    int errorNumber = 0;
    const auto file = tessaly::ReadWholeFile(argv[1], errorNumber);
    if (!file) {
        std::fprintf(stderr, "make_big_notes: %s: cannot read\n", argv[1]);
        return 1;
    }
    const tessaly::ByteView game = file->view();
    const auto code = tessaly::FindRegion(tessaly::MapGame(game), tessaly::RegionKind::Code);
    // The code region's length is in bytes, so halving it gives words; a game without a code
    // region counts as 0 words and fails the check below.
    const std::uint32_t words = code ? static_cast<std::uint32_t>(code->length / 2) : 0;
    constexpr std::uint32_t kEach = 10000;
    if (words < kEach) {
        std::fprintf(stderr, "make_big_notes: %s: too little code for %u names\n", argv[1], kEach);
        return 1;
    }
    tessaly::NotesFile notes;
    notes.base = tessaly::BaseOf(std::filesystem::path(argv[1]).filename().string(), game);
    for (std::uint32_t i = 0; i < kEach; ++i) {
        // Spreads the names evenly over the code, computing i * words in 64 bits so that it cannot
        // overflow; with 65,536 words, i = 1 gives word 6 and i = 9,999 gives word 65,529.
        const std::uint32_t named = static_cast<std::uint32_t>(std::uint64_t(i) * words / kEach);
        // Puts each comment half a gap past its name, and the modulo keeps it inside the code;
        // with 65,536 words the gap is 6, so i = 1 names word 6 and comments word 9.
        const std::uint32_t commented = (named + words / kEach / 2) % words;
        notes.notes.push_back({tessaly::NoteKind::Name, named, tessaly::WordsAround(game, named),
                               tessaly::RegionKind::NoRegion, 0, 0, tessaly::Format("routine_%05u", i)});
        notes.notes.push_back({tessaly::NoteKind::Comment, commented, tessaly::WordsAround(game, commented),
                               tessaly::RegionKind::NoRegion, 0, 0,
                               tessaly::Format("step %u of the frame: keeps the sprite table in r%u", i, i % 16)});
    }
    std::string error;
    // The notes go to the path NotesPathFor derives from the game's path, and the error text comes
    // back through the pointer.
    if (!tessaly::WriteNotesFile(tessaly::NotesPathFor(argv[1]), notes, &error)) {
        std::fprintf(stderr, "make_big_notes: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
