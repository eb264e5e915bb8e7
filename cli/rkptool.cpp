/*
 * Builds the whole rkptool command line, parses it and calls the one Run function of the chosen
 * command. Simple commands keep their options in locals declared here, and several of them share
 * the games and json variables, which is possible because only one subcommand is parsed per call.
 * The other commands get an options struct filled by their Add…Command function. The order of work
 * is fixed: a check for unknown commands, then parsing inside a try block that turns help, version
 * and parse errors into exit statuses, then cross-option checks the parser cannot express, and
 * finally dispatch inside a second try block that turns memory exhaustion into status 1.
 */
#include "cli/rkptool.h"

#include <CLI/CLI.hpp>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <new>

#include "asm/assembler.h"  // the default output name
#include "cli/changes_command.h"
#include "cli/diff_command.h"
#include "cli/find_command.h"
#include "cli/game_commands.h"
#include "cli/header_command.h"
#include "cli/images_command.h"
#include "cli/notes_command.h"
#include "cli/patch_command.h"
#include "cli/view_command.h"

namespace tessaly {

// A new command: add its subcommand and options here and its Run function in
// a file of its family (declared in a header beside it).
int RunRkptool(std::vector<std::string> args, std::ostream& out, std::ostream& err) {
    CLI::App app{"rkptool: disassemble, assemble and inspect RKP game files", "rkptool"};
    app.set_version_flag("--version", std::string("rkptool ") + TESSALY_VERSION);
    // One command must be given; a bare "rkptool" produces a parse error and usage status 2.
    app.require_subcommand(1);
    app.footer("-o - writes to standard output (images need a folder). Exit status: 0 success, 1 a failure, 2 usage.");

    bool byWord = false;
    auto* opcodes = app.add_subcommand("opcodes", "Print every legal instruction text in sorted order (CR LF lines)");
    opcodes->add_flag("--by-word", byWord, "Print all 65536 words with their text, one per line, in word order");

    // disasm, info, verify and images all bind their GAME positional to this one vector.
    std::vector<std::string> games;
    std::string output, source;
    auto* disasm = app.add_subcommand("disasm", "Write the listing of each game file (CR LF lines)");
    disasm->add_option("GAME", games, "The game files")->required();
    disasm->add_option("-o,--output", output,
                       "One game: the listing file (- or none: standard output); several: the folder for NAME.lst");

    bool json = false;
    auto* info = app.add_subcommand("info", "Describe each game file's header and regions, with warnings");
    info->add_option("GAME", games, "The game files")->required();
    info->add_flag("--json", json, "One JSON document for all files (see docs/rkptool-json.md)");

    // Starts at kDefaultOutputName, and capture_default_str makes the help text show that default
    // for -o.
    std::string asmOutput(kDefaultOutputName);
    auto* assemble = app.add_subcommand("asm", "Assemble a listing or source into a game file");
    assemble->add_option("SOURCE", source, "The source text")->required();
    assemble->add_option("-o,--output", asmOutput, "The game file to write (- : standard output, not a terminal)")
        ->capture_default_str();

    auto* verify = app.add_subcommand("verify", "Check that each game's listing assembles back into the same file");
    verify->add_option("GAME", games, "The game files")->required();
    verify->add_flag("--json", json, "One JSON document for all files (see docs/rkptool-json.md)");

    ImagesOptions imagesOptions;
    auto* images = app.add_subcommand(
        "images", "Write the icon and the first five screen images as PNG files, or take PNG files back");
    images->add_option("GAME", games, "The game files (one for an import)")->required();
    images
        ->add_option("-o,--output", imagesOptions.output,
                     "Export: the folder for icon.png and screen1.png to screen5.png (several games: a folder "
                     "per game); import: the game file to write (without it, a dry run)")
        ->type_name("DIR|OUT");
    // Adds the import options to images; IsImport later reads them to decide between export and
    // import.
    AddImportOptions(*images, imagesOptions);
    images->add_flag("--views", imagesOptions.views,
                     "Also the named views of GAME.notes: exported as NAME.png, imported from NAME.png in DIR");
    ViewOptions viewOptions;
    auto* view = AddViewCommand(app, viewOptions);

    DiffOptions diffOptions;
    auto* diff = AddDiffCommand(app, diffOptions);
    ChangesOptions changesOptions;
    auto* changes = AddChangesCommand(app, changesOptions);
    PatchOptions patchOptions;
    auto* patch = AddPatchCommand(app, patchOptions);
    NotesOptions notesOptions;
    auto* notes = AddNotesCommand(app, notesOptions);
    FindOptions findOptions;
    auto* find = AddFindCommand(app, findOptions);
    HeaderOptions headerOptions;
    auto* header = AddHeaderCommand(app, headerOptions);

    // Treated as interactive only when out is really std::cout and standard output is a terminal,
    // so a caller that passes any other stream never gets the terminal refusals, such as the one
    // against writing PNG data.
    const bool interactive = &out == &std::cout && ::isatty(STDOUT_FILENO);
    const cli::Streams io{out, err, interactive};
    try {
        const auto known = app.get_subcommands([](const CLI::App*) { return true; });
        // A first word that is not an option and names no command gets its own message and status
        // 2 before parsing, so "rkptool disam x" reports "unknown command 'disam'" instead of a
        // generic parse error.
        if (!args.empty() && !args[0].empty() && args[0][0] != '-' &&
            std::none_of(known.begin(), known.end(), [&](const CLI::App* c) { return c->get_name() == args[0]; })) {
            err << "rkptool: unknown command '" << args[0] << "' (try 'rkptool --help')\n";
            return 2;
        }
        // args is taken by value, so this reversal never changes the caller's vector.
        std::reverse(args.begin(), args.end());  // the parser takes them last first
        app.parse(args);
    } catch (const CLI::CallForHelp& e) {
        // Without a command, the help of every command with all its options.
        if (app.get_subcommands().empty()) {
            out << app.help("", CLI::AppFormatMode::All);
            return 0;
        }
        // With a command given, the library prints that command's help and returns its own exit
        // code.
        return app.exit(e, out, err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        // The help and version handlers above must stay before this one: those exceptions derive
        // from CLI::ParseError and would otherwise end here with status 2.
        err << "rkptool: " << e.what() << " (try 'rkptool --help')\n";
        return 2;
    }

    // Several listings cannot share standard output, so "disasm a.rkp b.rkp" with no -o or with -o
    // - is a usage error, while a single game may print to standard output.
    if (games.size() > 1 && *disasm && (output.empty() || output == cli::kStandardOutput)) {
        err << "rkptool: several games need -o DIR for their listings (try 'rkptool disasm --help')\n";
        return 2;
    }
    try {
        if (*opcodes) return cli::RunOpcodes(byWord, io);
        if (*disasm) return cli::RunDisasm(games, output, io);
        if (*info) return cli::RunInfo(games, json, io);
        if (*assemble) return cli::RunAsm(source, asmOutput, io);
        if (*verify) return cli::RunVerify(games, json, io);
        if (*images) {
            // Export accepts any number of games but needs -o; import takes exactly one game,
            // which is copied into imagesOptions.game because the GAME positional fills the shared
            // games vector.
            if (!IsImport(imagesOptions)) {
                if (imagesOptions.output.empty()) {
                    err << "rkptool: images: -o DIR is needed to export (or --import DIR to import)\n";
                    return 2;
                }
                return cli::RunImages(games, imagesOptions.output, imagesOptions.views, io);
            }
            if (games.size() != 1) {
                err << "rkptool: images: pictures are imported into one game at a time (try 'rkptool images --help')\n";
                return 2;
            }
            imagesOptions.game = games[0];
            return RunImagesCommand(imagesOptions, io);
        }
        if (*view) return RunViewCommand(viewOptions, io);
        if (*diff) return RunDiffCommand(diffOptions, io);
        if (*changes) return RunChangesCommand(changesOptions, io);
        if (*patch) return RunPatchCommand(patchOptions, io);
        if (*notes) return RunNotesCommand(notesOptions, io);
        if (*find) return RunFindCommand(findOptions, io);
        if (*header) return RunHeaderCommand(headerOptions, io);
    } catch (const std::bad_alloc&) {
        // A damaged header can make a listing or an image larger than memory.
        err << "rkptool: not enough memory for this file\n";
        return 1;
    }
    // Reached only when no subcommand pointer tests true.
    return 2;
}

}  // namespace tessaly
