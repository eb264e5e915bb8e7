// The desktop window at work on the 16 MiB benchmark game, on Qt's offscreen
// platform: opening it (listing, editor text, previews, colours), with and
// without 10,000 names and 10,000 comments beside it, one typed key in its
// listing with the line checks (with and without those notes), go-to, follow
// and references, a key in the instruction chart's filter, "Compile RKP"
// from the window, and the changes panel on the game's listing with 1,000
// scattered edits: its refresh after a pause, taking one change back, and a
// key while it is open; a width step of a 320 x 240 picture view, and the
// instruction search over the big listing just after an edit.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "asm/assembler.h"
#include "bench/run_generator.h"
#include "editor/listing_edit.h"
#include "io/file_io.h"
#include "isa/opcode_table.h"
#include "rkp/picture_import.h"
#include "rkp/listing.h"
#include "rkp/notes_file.h"
#include "shell/commands.h"
#include "shell/widgets/changes_panel.h"
#include "shell/widgets/instruction_finder.h"
#include "shell/widgets/pixel_view_panel.h"
#include "shell/widgets/editor_navigation.h"
#include "shell/widgets/listing_commands.h"
#include "shell/widgets/main_window.h"
#include "shell/widgets/side_panels.h"
#include "shell/widgets/source_editor.h"
#include "shell/widgets/source_map_keeper.h"
#include "shell/window_layout.h"

namespace {

namespace fs = std::filesystem;

// The game is written once by the benchmark's own generator.
const fs::path& BigGame() {
    static const fs::path path = [] {
        const fs::path folder = fs::temp_directory_path() / ("tessaly-window-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        const fs::path game = folder / "big.rkp";
        if (tessaly::bench::RunGenerator({TESSALY_MAKE_BIG_GAME, game.string()}) != 0) std::abort();
        QDir::setCurrent(QString::fromStdString(folder.string()));  // the compile writes here
        return game;
    }();
    return path;
}

// A copy of the game with its notes beside it (make_big_notes).
const fs::path& NotedGame() {
    static const fs::path path = [] {
        const fs::path noted = BigGame().parent_path() / "noted.rkp";
        fs::copy_file(BigGame(), noted, fs::copy_options::overwrite_existing);
        if (tessaly::bench::RunGenerator({TESSALY_MAKE_BIG_NOTES, noted.string()}) != 0) std::abort();
        return noted;
    }();
    return path;
}

// The game's listing with 1,000 scattered edits (make_changed_listing), its
// notes naming the game as the base its changes are counted against.
const fs::path& EditedListing() {
    static const fs::path path = [] {
        const fs::path listing = BigGame().parent_path() / "listing.txt";
        const fs::path edited = BigGame().parent_path() / "edited.txt";
        int errorNumber = 0;
        const auto game = tessaly::ReadWholeFile(BigGame().string(), errorNumber);
        const std::string text = tessaly::BuildListing(game->view());
        if (!tessaly::WriteFileAtomically(
                listing.string(), tessaly::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) ||
            tessaly::bench::RunGenerator({TESSALY_MAKE_CHANGED_LISTING, listing.string(), edited.string()}) != 0)
            std::abort();
        tessaly::NotesFile notes;
        notes.base = tessaly::BaseOf(BigGame().filename().string(), game->view());
        if (!tessaly::WriteNotesFile(tessaly::NotesPathFor(edited.string()), notes)) std::abort();
        return edited;
    }();
    return path;
}

tessaly::Platform QuietPlatform() {
    tessaly::Platform platform;
    platform.screenWidth = 1280;
    platform.showFileDialog = [](QWidget*, tessaly::FileDialogRequest&) { return false; };
    platform.showMessageBox = [](const QString&, const QString&) {};
    platform.askYesNo = [](const QString&, const QString&) { return true; };
    return platform;
}

struct OpenWindow {
    tessaly::MainWindow window{QuietPlatform()};
    explicit OpenWindow(const fs::path& game = BigGame()) {
        window.show();
        window.Start();
        window.OpenFile(QString::fromStdString(game.string()));
        QCoreApplication::processEvents();
        // The assembler's view of the lines and the notes' comments and
        // branch names, as the first pause after opening leaves them.
        window.MapKeeper()->Map();
        QTest::qWait(400);
    }
};

void OpenBigGame(benchmark::State& state, const fs::path& game) {
    const QString path = QString::fromStdString(game.string());
    tessaly::MainWindow window(QuietPlatform());
    window.show();
    window.Start();
    for (auto _ : state) {
        window.OpenFile(path);
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = static_cast<double>(window.Editor()->lines());
}
void BM_OpenBigGame(benchmark::State& state) { OpenBigGame(state, BigGame()); }
BENCHMARK(BM_OpenBigGame)->Unit(benchmark::kMillisecond)->Iterations(3);
// The notes read, placed, tied to their lines and drawn: at most 1.3 times the open without them.
void BM_OpenBigGameWithNotes(benchmark::State& state) { OpenBigGame(state, NotedGame()); }
BENCHMARK(BM_OpenBigGameWithNotes)->Unit(benchmark::kMillisecond)->Iterations(3);

// Letters typed in the middle of the text, as the user types them, the display catching up after each.
void TypeKeys(benchmark::State& state, tessaly::SourceEditor* editor) {
    editor->PlaceCaret(editor->Length() / 2);
    QCoreApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        QTest::keyClick(editor, static_cast<Qt::Key>(Qt::Key_A + typed++ % 26));
        QCoreApplication::processEvents();
    }
}

void KeyInBigListing(benchmark::State& state, const fs::path& game) {
    OpenWindow open(game);
    TypeKeys(state, open.window.Editor());
}
void BM_KeyInBigListing(benchmark::State& state) { KeyInBigListing(state, BigGame()); }
BENCHMARK(BM_KeyInBigListing)->Unit(benchmark::kMillisecond)->Iterations(200);
// The notes follow every change of the lines: a key stays within 5 ms.
void BM_KeyInBigListingWithNotes(benchmark::State& state) { KeyInBigListing(state, NotedGame()); }
BENCHMARK(BM_KeyInBigListingWithNotes)->Unit(benchmark::kMillisecond)->Iterations(200);

// The changes panel open on the edited listing, its first list shown.
struct OpenChanges : OpenWindow {
    OpenChanges() : OpenWindow(EditedListing()) {
        QSignalSpy shown(window.Changes(), &tessaly::ChangesPanel::refreshed);
        window.Changes()->Toggle();
        if (!shown.wait(60000) || !window.Changes()->Shown() || window.Changes()->Shown()->changes.empty())
            std::abort();
    }
};

// From the pause to the list shown: the text copied, compiled and compared
// on the panel's thread (the base's side made once, before). At most 300 ms.
void BM_ChangesRefreshAfterPause(benchmark::State& state) {
    OpenChanges open;
    for (auto _ : state) {
        QSignalSpy shown(open.window.Changes(), &tessaly::ChangesPanel::refreshed);
        open.window.Changes()->RefreshSoon();
        if (!shown.wait(60000)) std::abort();
    }
    state.counters["changes"] = static_cast<double>(open.window.Changes()->Shown()->changes.size());
}
BENCHMARK(BM_ChangesRefreshAfterPause)->Unit(benchmark::kMillisecond)->Iterations(5);

// One code change taken back from the list shown: at most 50 ms.
void BM_RevertOneChange(benchmark::State& state) {
    OpenChanges open;
    tessaly::ChangesPanel* panel = open.window.Changes();
    for (auto _ : state) {
        std::string id;
        for (const tessaly::ListingChange& c : panel->Shown()->changes)
            if (c.kind == tessaly::ChangeKind::Code) id = c.id;
        if (!panel->Revert({id})) std::abort();
        state.PauseTiming();
        // Back to the edited text, and its list.
        QSignalSpy shown(panel, &tessaly::ChangesPanel::refreshed);
        open.window.Editor()->undo();
        if (!shown.wait(60000)) std::abort();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RevertOneChange)->Unit(benchmark::kMillisecond)->Iterations(5);

// A typed key with the panel open: the comparison waits for the pause, so a key stays within 5 ms.
void BM_KeyWithChangesPanelOpen(benchmark::State& state) {
    OpenChanges open;
    TypeKeys(state, open.window.Editor());
}
BENCHMARK(BM_KeyWithChangesPanelOpen)->Unit(benchmark::kMillisecond)->Iterations(200);

// A width step redraws the 320 x 240 view from the game compiled once: at most 16 ms.
void BM_ViewWidthStep(benchmark::State& state) {
    OpenWindow open;
    tessaly::PixelViewPanel* panel = open.window.PixelView();
    panel->OpenAtCaret();
    tessaly::PixelView view = panel->View();
    view.offset = 0x1000;
    view.width = 320;
    view.height = 240;
    view.format = tessaly::ViewFormat::Rgb565Be;
    panel->SetView(view);
    QCoreApplication::processEvents();
    int step = 0;
    for (auto _ : state) {
        QTest::keyClick(panel->Canvas(), (step++ % 2) ? Qt::Key_Left : Qt::Key_Right);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ViewWidthStep)->Unit(benchmark::kMillisecond)->Iterations(50);

// An instruction search right after an edit: the text read for searching
// again (its compile), then the pattern matched. At most 300 ms.
void BM_InstructionSearchAfterEdit(benchmark::State& state) {
    OpenWindow open;
    tessaly::SourceEditor* editor = open.window.Editor();
    const std::int64_t middle = editor->Length() / 2;
    for (auto _ : state) {
        state.PauseTiming();
        // A character written over with itself: an edit to the editor, the same listing to the compile.
        const std::string same(editor->SourceText().substr(static_cast<std::size_t>(middle), 1));
        editor->ReplaceRange(middle, middle + 1, same);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        if (!open.window.Finder()->Search(QStringLiteral("CALL*"))) std::abort();
    }
}
BENCHMARK(BM_InstructionSearchAfterEdit)->Unit(benchmark::kMillisecond)->Iterations(5);

// The navigation keys' work on the big listing, from the key to the caret on its line.
void BM_GoToLastWord(benchmark::State& state) {
    OpenWindow open;
    tessaly::EditorNavigation* navigation = open.window.Navigation();
    for (auto _ : state) {
        if (!navigation->GoTo(QStringLiteral("=FFFF"))) state.SkipWithError("no such word");
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_GoToLastWord)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_FollowBranch(benchmark::State& state) {
    OpenWindow open;
    tessaly::EditorNavigation* navigation = open.window.Navigation();
    const tessaly::SourceMap& map = open.window.MapKeeper()->Map();
    std::size_t branch = 30000;  // in the middle of the code, which comes first
    while (branch < map.lines.size() && !tessaly::FollowBranch(map, branch)) ++branch;
    if (branch == map.lines.size()) state.SkipWithError("no branch to follow");
    for (auto _ : state) {
        open.window.Editor()->PlaceCaret(open.window.Editor()->LineStartAt(0));
        navigation->GoTo(QString::number(branch + 1));
        navigation->FollowBranch();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_FollowBranch)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_References(benchmark::State& state) {
    OpenWindow open;
    tessaly::EditorNavigation* navigation = open.window.Navigation();
    const tessaly::SourceMap& map = open.window.MapKeeper()->Map();
    std::size_t labelled = 30000;
    while (labelled < map.lines.size() && tessaly::BranchCountTo(map, labelled) == 0) ++labelled;
    if (labelled == map.lines.size()) state.SkipWithError("no line that branches reach");
    state.counters["branches"] = static_cast<double>(tessaly::BranchCountTo(map, labelled));
    navigation->GoTo(QString::number(labelled + 1));
    for (auto _ : state) {
        navigation->ListReferences();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_References)->Unit(benchmark::kMillisecond)->Iterations(20);

// One key typed into the chart's filter: all texts filtered and the list shown.
void BM_ChartFilterKey(benchmark::State& state) {
    OpenWindow open;
    tessaly::SidePanels* panels = open.window.Panels();
    panels->ToggleChart();
    QCoreApplication::processEvents();
    int typed = 0;
    for (auto _ : state) {
        panels->ChartFilter()->setText(typed++ % 2 ? QStringLiteral("add r1") : QStringLiteral("add r"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ChartFilterKey)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_CompileFromWindow(benchmark::State& state) {
    OpenWindow open;
    for (auto _ : state) {
        open.window.OnCommand(tessaly::kCompileButtonId, tessaly::kNotifyClicked);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CompileFromWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// Two 320 × 240 pictures that differ in every pixel, as PNG files beside the game.
QString ScreenPng(int variant) {
    const fs::path path = BigGame().parent_path() / ("screen" + std::to_string(variant) + ".png");
    if (!fs::exists(path)) {
        tessaly::RgbaImage image{320, 240, {}};
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                image.rgba.insert(image.rgba.end(), {std::uint8_t(x + variant * 64), std::uint8_t(y + variant * 64),
                                                     std::uint8_t(x ^ y), 255});
        tessaly::Bytes png;
        std::string error;
        if (!tessaly::EncodePng(image, png, error) || !tessaly::WriteFileAtomically(path.string(), png, &error))
            std::abort();
    }
    return QString::fromStdString(path.string());
}

// The whole import as the window runs it: compile in memory, convert, rewrite
// the lines, check them by a second compile, replace them in the editor and
// redraw the previews.
void BM_ImportScreenIntoBigListing(benchmark::State& state) {
    OpenWindow open;
    const QString pngs[2] = {ScreenPng(0), ScreenPng(1)};
    int round = 0;
    for (auto _ : state) {
        open.window.Commands()->ImportPictureFile({3}, pngs[round++ % 2]);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ImportScreenIntoBigListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// Rewriting the listing lines of one screen in the window: the lines found
// and written, and put into the editor as one edit.
void BM_RewriteScreenLinesInWindow(benchmark::State& state) {
    OpenWindow open;
    tessaly::SourceEditor* editor = open.window.Editor();
    const std::string listing(editor->SourceText());
    const tessaly::Bytes game = tessaly::CompileSource(listing).image;
    tessaly::PicturePlace place;
    std::string error;
    if (!tessaly::LocatePicture(game, {3}, place, error)) std::abort();
    tessaly::Bytes bytes(place.ByteCount());
    int round = 0;
    for (auto _ : state) {
        std::fill(bytes.begin(), bytes.end(), static_cast<std::uint8_t>(round++));
        tessaly::ListingEdit edit;
        if (!tessaly::RewriteDataLines(editor->SourceText(), open.window.MapKeeper()->Map(), place.offset, bytes, edit,
                                       error))
            std::abort();
        editor->ReplaceRange(static_cast<std::int64_t>(edit.begin), static_cast<std::int64_t>(edit.end), edit.text);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_RewriteScreenLinesInWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    tessaly::Opcodes();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(BigGame().parent_path(), ignored);
    return 0;
}
