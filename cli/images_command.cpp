/*
 * Exports a game's icon, screen images and, on request, the named views from its notes file as PNG
 * files, or imports PNG files back into a copy of the game. RunImagesCommand(options) chooses
 * import when --import, --icon or --screen is given. Otherwise RunImagesExport writes the icon and
 * screens through the path-based RunImagesCommand, then the named views through ExportNamedViews.
 * An import runs CollectJobs, then PrepareImport for each job, then an overlap check between
 * prepared imports, then a copy of every import into one buffer and an atomic write or a dry run.
 * Any refused job means nothing is written.
 */
#include "cli/images_command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "io/file_io.h"
#include "rkp/notes_file.h"
#include "rkp/picture_import.h"
#include "rkp/pixel_view.h"
#include "rkp/png_codec.h"
#include "rkp/preview.h"
#include "rkp/rkp_format.h"

namespace tessaly {

namespace {

// Larger images are cut where the file ends (see ExportImages).
constexpr std::uint64_t kLargestUncutImage = 16u << 20;

// A failure in either step is reported once under the target path. Because of short-circuiting,
// error holds the message of whichever step failed first.
bool WritePng(const std::filesystem::path& target, const RgbaImage& image, const cli::Streams& io) {
    Bytes png;
    std::string error;
    if (!EncodePng(image, png, error) || !WriteFileAtomically(target.string(), png, &error)) {
        cli::Complain(io.err, target.string(), error);
        return false;
    }
    return true;
}

void NoteMissing(const std::string& gamePath, const std::string& what, std::uint64_t missing, const cli::Streams& io) {
    // Nothing is said when every pixel had data.
    if (missing == 0) return;
    cli::Complain(io.err, gamePath,
                  what + " reaches past the end of the file: " + std::to_string(missing) +
                      " missing pixels are written opaque black");
}

// The named views of the notes beside gamePath, or nullopt after saying why
// there are none to take: no notes file, one that cannot be read. Damaged view
// lines are told (bad is set) and left out.
std::optional<std::vector<NamedView>> NamedViewsBeside(const std::string& gamePath, bool& bad, const cli::Streams& io) {
    const std::string notesPath = NotesPathFor(gamePath);
    const NotesReading reading = ReadNotesFile(notesPath);
    // A missing notes file returns nullopt without setting bad, so callers can treat it as "no
    // views" rather than as a failure.
    if (reading.missing) {
        cli::Complain(io.err, gamePath, "no notes file " + notesPath + ": no named views");
        return std::nullopt;
    }
    if (!reading.notes) {
        cli::Complain(io.err, notesPath, reading.error);
        bad = true;
        return std::nullopt;
    }
    for (const KeptLine& kept : reading.notes->kept)
        if (!kept.reason.empty() && kept.text.starts_with("view ")) {
            cli::Complain(io.err, notesPath, KeptLineMessage(kept));
            bad = true;
        }
    if (reading.notes->views.empty()) cli::Complain(io.err, notesPath, "names no views");
    // A notes file with no views still returns an empty vector, not nullopt.
    return reading.notes->views;
}

std::string NamedViewDescription(const NamedView& view) { return "the view " + view.name; }

// One picture to take from a PNG file: the icon or a screen, or a named view.
struct ImportJob {
    // slot is used only when view is empty; view jobs leave it default-constructed.
    PictureSlot slot;
    std::optional<NamedView> view;
    std::string path;
};

// The pictures named on the command line: DIR's files first (with --views,
// NAME.png for each named view), then the single files, which take the
// place of DIR's file for the same picture.
bool CollectJobs(const ImagesOptions& options, std::vector<ImportJob>& jobs, const cli::Streams& io) {
    // put replaces the path of an existing non-view job for the same slot, so a later --icon or
    // --screen overrides DIR's file. View jobs are never matched here.
    auto put = [&jobs](PictureSlot slot, const std::string& path) {
        for (ImportJob& job : jobs)
            if (!job.view && job.slot == slot) {
                job.path = path;
                return;
            }
        jobs.push_back({slot, std::nullopt, path});
    };
    if (!options.importDir.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_directory(options.importDir, ec)) {
            // ec tells a filesystem error apart from a path that exists but is not a folder.
            cli::Complain(io.err, options.importDir, ec ? ec.message() : "not a folder");
            return false;
        }
        // The loop runs over kScreenImageCount + 1 slot numbers, from 0 through kScreenImageCount,
        // and asks PictureFileName for each file name.
        for (int screen = 0; screen <= kScreenImageCount; ++screen) {
            const std::filesystem::path path = std::filesystem::path(options.importDir) / PictureFileName({screen});
            // An error from exists is held in ec and treated as "absent", so that slot is skipped.
            if (std::filesystem::exists(path, ec)) put({screen}, path.string());
        }
        if (options.views) {
            bool bad = false;
            const std::optional<std::vector<NamedView>> views = NamedViewsBeside(options.game, bad, io);
            // Damaged notes stop the whole import. Having no notes file at all only means no view
            // jobs, through value_or.
            if (bad) return false;
            for (const NamedView& view : views.value_or(std::vector<NamedView>{})) {
                const std::filesystem::path path = std::filesystem::path(options.importDir) / (view.name + ".png");
                // View jobs are always appended, never merged with one another.
                if (std::filesystem::exists(path, ec)) jobs.push_back({{}, view, path.string()});
            }
        }
        // A DIR that yields nothing is an error only when no single file was given either.
        if (jobs.empty() && options.iconFile.empty() && options.screenFiles.empty()) {
            cli::Complain(io.err, options.importDir,
                          options.views ? "holds none of icon.png, screen1.png to screen5.png and the named views"
                                        : "holds none of icon.png, screen1.png to screen5.png");
            return false;
        }
    }
    if (!options.iconFile.empty()) put(kIconSlot, options.iconFile);
    std::vector<int> named;
    for (const auto& [screen, path] : options.screenFiles) {
        // The message names 1 to 5, while the check itself uses kScreenImageCount.
        if (screen < 1 || screen > kScreenImageCount) {
            cli::Complain(io.err, path,
                          "--screen " + std::to_string(screen) + ": the screen images are numbered 1 to 5");
            return false;
        }
        // Duplicates are detected only among --screen options; a --screen for a slot DIR already
        // supplied replaces DIR's file through put.
        if (std::find(named.begin(), named.end(), screen) != named.end()) {
            cli::Complain(io.err, path, "--screen " + std::to_string(screen) + " is given twice");
            return false;
        }
        named.push_back(screen);
        put({screen}, path);
    }
    return true;
}

// An import ready to be written: its bytes, what they are and the report.
struct ReadyImport {
    // The byte offset in the game where bytes are copied.
    std::uint64_t offset = 0;
    Bytes bytes;
    std::string description;  // "the icon", "the view Font"
    std::string report;
    std::string source;
};

// The job's import, or false after saying why on io.err.
bool PrepareImport(const ImportJob& job, const std::string& gamePath, ByteView game, const GameMap& map,
                   ReadyImport& ready, const cli::Streams& io) {
    std::string error;
    PicturePlace place;
    PixelView view;
    if (job.view) {
        ready.description = NamedViewDescription(*job.view);
        // PlaceNamedView fills error itself. The two assignments inside the condition put the
        // problem text from ViewProblem and WritableRangeProblem into error, where an empty string
        // means no problem. Short-circuiting leaves error holding the first failing step's
        // message.
        if (!PlaceNamedView(map, *job.view, view, error) || !(error = ViewProblem(game, view)).empty() ||
            !(error = WritableRangeProblem(map, view.offset, view.ByteCount(), ready.description)).empty()) {
            cli::Complain(io.err, gamePath, ready.description + ": " + error + ": " + job.path + " cannot be imported");
            return false;
        }
    } else {
        ready.description = PictureDescription(job.slot);
        if (!LocatePicture(game, job.slot, place, error)) {
            cli::Complain(io.err, gamePath, error + ": " + job.path + " cannot be imported");
            return false;
        }
    }
    // The PNG is read only after its place in the game is found, so a bad place is reported
    // without touching the file.
    const auto png = cli::ReadFileOrComplain(job.path, io);
    if (!png) return false;
    if (job.view) {
        ViewImport import;
        if (!ImportView(game, view, png->view(), import, error)) {
            cli::Complain(io.err, job.path, error);
            return false;
        }
        ready.offset = view.offset;
        ready.bytes = std::move(import.viewBytes);
        ready.report = DescribeViewImport(import, job.path + " (view " + job.view->name + ")");
    } else {
        PictureImport import;
        if (!ImportPicture(game, job.slot, png->view(), import, error)) {
            cli::Complain(io.err, job.path, error);
            return false;
        }
        ready.offset = place.offset;
        ready.bytes = std::move(import.pictureBytes);
        ready.report = DescribeImport(import, job.path);
    }
    ready.source = job.path;
    return true;
}

int ImportImages(const ImagesOptions& options, const cli::Streams& io) {
    std::vector<ImportJob> jobs;
    if (!CollectJobs(options, jobs, io)) return 1;
    const auto gameFile = cli::ReadGameOrComplain(options.game, io);
    if (!gameFile) return 1;
    const ByteView game = gameFile->view();
    const GameMap map = MapGame(game);

    bool refused = false;
    std::vector<ReadyImport> imports;
    for (const ImportJob& job : jobs) {
        ReadyImport ready;
        if (!PrepareImport(job, options.game, game, map, ready, io)) {
            refused = true;
            continue;
        }
        // Two pictures over the same bytes would make the result depend on their order.
        for (const ReadyImport& other : imports) {
            // This is a half-open range overlap test. [100,150) and [140,200) overlap because 100
            // < 200 and 140 < 150, while [100,150) and [150,200) do not because 150 < 150 fails.
            // The clashing import is still kept, so later jobs are checked against it too.
            if (ready.offset < other.offset + other.bytes.size() && other.offset < ready.offset + ready.bytes.size()) {
                cli::Complain(io.err, job.path,
                              ready.description + " shares bytes with " + other.description + " (" + other.source +
                                  "): import them one at a time");
                refused = true;
            }
        }
        imports.push_back(std::move(ready));
    }
    if (refused) {
        cli::Complain(io.err, options.game, "nothing imported, nothing written");
        return 1;
    }

    // Overlaps were refused above, so the order of copying cannot change the result.
    Bytes result(game.begin(), game.end());
    for (const ReadyImport& import : imports) {
        std::copy(import.bytes.begin(), import.bytes.end(),
                  result.begin() + static_cast<std::ptrdiff_t>(import.offset));
        // Reports print before any write, so a dry run shows them as well.
        io.out << import.report;
    }
    if (options.output.empty()) {
        io.out << "dry run: nothing written (-o OUT writes the game)\n";
        io.out.flush();
        return 0;
    }
    std::string error;
    if (!WriteFileAtomically(options.output, result, &error)) {
        cli::Complain(io.err, options.output, error);
        return 1;
    }
    io.out << "written: " << options.output << "\n";
    io.out.flush();
    return 0;
}

}  // namespace

void AddImportOptions(CLI::App& command, ImagesOptions& options) {
    command
        .add_option("--import", options.importDir,
                    "Import whichever of icon.png and screen1.png to screen5.png the folder holds")
        ->type_name("DIR");
    command.add_option("--icon", options.iconFile, "Import this PNG file as the icon")->type_name("FILE");
    command.add_option("--screen", options.screenFiles, "Import a PNG file as screen image N (1 to 5)")
        ->type_name("N FILE");
}

bool IsImport(const ImagesOptions& options) {
    return !options.importDir.empty() || !options.iconFile.empty() || !options.screenFiles.empty();
}

int RunImagesCommand(const ImagesOptions& options, const cli::Streams& io) {
    if (IsImport(options)) return ImportImages(options, io);
    // options.output serves both modes: the game file to write when importing, the folder to fill
    // when exporting.
    if (options.output.empty()) {
        io.err << "rkptool: images: -o DIR is needed to export (or --import DIR to import)\n";
        return 2;
    }
    return RunImagesExport(options.game, options.output, options.views, io);
}

int ExportNamedViews(const std::string& gamePath, const std::string& outDir, const cli::Streams& io) {
    bool bad = false;
    const std::optional<std::vector<NamedView>> views = NamedViewsBeside(gamePath, bad, io);
    // A missing notes file exports nothing and returns 0; an unreadable or damaged one returns 1.
    if (!views) return bad ? 1 : 0;
    const auto game = cli::ReadGameOrComplain(gamePath, io);
    if (!game) return 1;
    const ByteView file = game->view();
    const GameMap map = MapGame(file);
    for (const NamedView& named : *views) {
        PixelView view;
        std::string error;
        // A view that cannot be placed or read is skipped with bad set while the others are still
        // written. A PNG that cannot be written stops the export at once.
        if (!PlaceNamedView(map, named, view, error) || !(error = ViewProblem(file, view)).empty()) {
            cli::Complain(io.err, gamePath,
                          NamedViewDescription(named) + ": " + error + ": " + named.name + ".png not written");
            bad = true;
            continue;
        }
        std::uint64_t missing = 0;
        if (!WritePng(std::filesystem::path(outDir) / (named.name + ".png"), ViewRgba(file, view, missing), io))
            return 1;
    }
    return bad ? 1 : 0;
}

int RunImagesExport(const std::string& gamePath, const std::string& outDir, bool views, const cli::Streams& io) {
    // This calls the path-based RunImagesCommand overload, not the options one. Named views are
    // exported only after the icon and screens succeeded.
    const int status = RunImagesCommand(gamePath, outDir, io);
    if (status != 0 || !views) return status;
    return ExportNamedViews(gamePath, outDir, io);
}

int RunImagesCommand(const std::string& gamePath, const std::string& outDir, const cli::Streams& io) {
    const auto game = cli::ReadGameOrComplain(gamePath, io);
    if (!game) return 1;
    const ByteView file = game->view();
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    // The is_directory check also catches an existing path that is a plain file, which
    // create_directories leaves without an error.
    if (ec || !std::filesystem::is_directory(outDir)) {
        cli::Complain(io.err, outDir, ec ? ec.message() : "not a directory");
        return 1;
    }
    const std::filesystem::path dir(outDir);

    const std::uint32_t iconOffset = ReadSegmentPointers(file).entry[kPointerIcon];
    // A zero ICON-ADRESSE is reported but does not stop the export; screens are still written.
    if (iconOffset == 0) {
        cli::Complain(io.err, gamePath, "the game has no icon (ICON-ADRESSE is 0): icon.png not written");
    } else {
        std::uint64_t missing = 0;
        if (!WritePng(dir / "icon.png", PictureRgba(file, iconOffset, kIconSide, kIconSide, missing), io)) return 1;
        NoteMissing(gamePath, "the icon", missing, io);
    }

    const std::uint16_t width = ScreenWidth(file);
    const std::uint16_t height = ScreenHeight(file);
    const std::uint32_t first = ReadSegmentPointers(file).entry[kPointerFirstSegment];
    // The icon may already be written when a zero screen size ends the export with status 0.
    if (width == 0 || height == 0) {
        cli::Complain(io.err, gamePath,
                      "the screen size is " + std::to_string(width) + " x " + std::to_string(height) +
                          ": no screen images written");
        return 0;
    }
    for (int i = 1; i <= kScreenImageCount; ++i) {
        const std::string name = "screen" + std::to_string(i) + ".png";
        const std::uint64_t offset = ScreenImageOffset(width, height, first, i);
        // Each image's offset comes from the screen size, the first segment pointer and the image
        // number. The loop stops at the first image that starts past the file end.
        if (offset >= file.size()) {
            cli::Complain(io.err, gamePath,
                          "screen image " + std::to_string(i) + " lies past the end of the file: " + name +
                              " and later ones not written");
            break;
        }
        // A header can claim a screen of up to 65535 x 65535 pixels; an image that
        // large which runs far past the end of the file is cut to the rows that
        // hold bytes of it, so that a damaged game cannot make a huge PNG.
        int rows = height;
        const std::uint64_t rowBytes = 2 * static_cast<std::uint64_t>(width);
        // This is a ceiling division giving the rows that hold at least one byte. With width 4000,
        // rowBytes is 8000, and 20000 bytes left give (20000 + 7999) / 8000 = 3 rows. width is
        // nonzero here, and offset < file.size() keeps the difference positive.
        const std::uint64_t rowsWithData = (file.size() - offset + rowBytes - 1) / rowBytes;
        // Cutting applies only above kLargestUncutImage, which is 16u << 20 = 16,777,216 pixels,
        // and only when the rows run past the data. Smaller images keep their full height, with
        // missing pixels filled opaque black.
        if (static_cast<std::uint64_t>(width) * height > kLargestUncutImage &&
            rowsWithData < static_cast<std::uint64_t>(rows)) {
            rows = static_cast<int>(rowsWithData);
            cli::Complain(io.err, gamePath,
                          "screen image " + std::to_string(i) + " (" + std::to_string(width) + " x " +
                              std::to_string(height) + ") runs far past the end of the file: " + name +
                              " is cut to its first " + std::to_string(rows) + " rows");
        }
        std::uint64_t missing = 0;
        // The missing-pixel count filled in by PictureRgba is reported only after the PNG is
        // written.
        if (!WritePng(dir / name, PictureRgba(file, offset, width, rows, missing), io)) return 1;
        NoteMissing(gamePath, "screen image " + std::to_string(i), missing, io);
    }
    return 0;
}

}  // namespace tessaly
