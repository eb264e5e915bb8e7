// Nothing is lost on writing: every file is written beside its target and
// renamed over it only when complete. A write that fails half-way (here: the
// file-size limit of the process is hit) is reported and leaves the old file
// exactly as it was, with no temporary file left behind.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include "asm/assembler.h"
#include "io/file_io.h"
#include "rkp/listing.h"
#include "support/game_builder.h"
#include "support/game_fixtures.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using tessaly::Bytes;

constexpr rlim_t kFileSizeLimit = 4096;  // bytes any one file may grow to

class FailedWrite : public ::testing::Test {
protected:
    tessaly::test::TempFolder folder{std::string("write-") +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name()};
    const fs::path dir = folder.path;

    static std::string Slurp(const fs::path& p) { return tessaly::test::ReadFile(p); }
    static void Put(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

    std::vector<std::string> Names(const fs::path& folder) const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    // Runs body in a child process whose files may not grow past
    // kFileSizeLimit; a write beyond fails with EFBIG instead of a signal.
    // Returns the child's exit status.
    static int WithFileSizeLimit(const std::function<int()>& body) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{kFileSizeLimit, kFileSizeLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            ::_exit(body());
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
};

TEST_F(FailedWrite, WriteFileAtomicallyReportsItAndKeepsTheOldFile) {
    const fs::path target = dir / "game.rkp";
    Put(target, "old contents");
    const Bytes big(3 * kFileSizeLimit, 0x5A);
    const int status = WithFileSizeLimit([&] {
        std::string error;
        const bool ok = tessaly::WriteFileAtomically(target.string(), big, &error);
        return ok ? 1 : error.empty() ? 2 : 0;
    });
    EXPECT_EQ(status, 0) << "1: reported success, 2: failed without a reason";
    EXPECT_EQ(Slurp(target), "old contents");
    EXPECT_EQ(Names(dir), std::vector<std::string>{"game.rkp"});

    // Without the limit the same write succeeds and leaves only the target.
    ASSERT_TRUE(tessaly::WriteFileAtomically(target.string(), big));
    EXPECT_EQ(Slurp(target), std::string(big.begin(), big.end()));
    EXPECT_EQ(Names(dir), std::vector<std::string>{"game.rkp"});
}

TEST_F(FailedWrite, CompileListsTheFailureInsteadOfSuccess) {
    tessaly::test::GameSpec g;
    g.segments = {Bytes(2 * kFileSizeLimit, 1)};
    const std::string source = tessaly::BuildListing(tessaly::test::BuildGame(g));
    const fs::path target = dir / "PROG_TEST_00.RKP";
    Put(target, "old game");
    const fs::path messages = dir / "messages.txt";
    const int status = WithFileSizeLimit([&] {
        std::string all;
        for (const std::string& m : tessaly::CompileAndWrite(source, target.string())) all += m + "\n";
        // Into a pipe-free file the limit applies too: keep the report short.
        std::FILE* f = std::fopen(messages.c_str(), "w");
        if (!f) return 3;
        std::fputs(all.substr(0, 1000).c_str(), f);
        std::fclose(f);
        return 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Slurp(messages), "Fehler: " + target.string() + " konnte nicht gespeichert werden -> ABBRUCH\n");
    EXPECT_EQ(Slurp(target), "old game");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{"PROG_TEST_00.RKP", "messages.txt"}));
}

TEST_F(FailedWrite, DeviceThatRefusesTheBytesIsReported) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    std::string error;
    EXPECT_FALSE(tessaly::WriteFileAtomically("/dev/full", Bytes(100, 1), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
}

// rkptool's writes, each made to fail half-way: the command reports it with
// status 1, and the file that was there before is untouched.
struct ToolCase {
    std::string name;
    std::vector<std::string> args;  // "{dir}" stands for the test's folder
    std::string target;             // relative to the folder
    std::string expected;           // part of the message
};

void PrintTo(const ToolCase& c, std::ostream* os) {
    *os << c.name << ": rkptool";
    for (const std::string& a : c.args) *os << " " << a;
}

class ToolWriteFails : public FailedWrite, public ::testing::WithParamInterface<ToolCase> {
protected:
    // Games whose images do not compress: a noisy first screen image, with a
    // noisy or a one-colour icon.
    void WriteGames() {
        std::mt19937 rng(11);
        auto noise = [&](std::size_t n) {
            Bytes b(n);
            for (auto& x : b) x = static_cast<std::uint8_t>(rng());
            return b;
        };
        tessaly::test::GameSpec g;
        g.code = {0x8000};
        g.segments = {noise(320 * 240 * 2)};
        g.icon = tessaly::test::FilledIcon(0xF81F);
        Put(dir / "plain-icon.rkp", Text(tessaly::test::BuildGame(g)));
        g.icon = noise(tessaly::kIconSize);
        const Bytes noisy = tessaly::test::BuildGame(g);
        Put(dir / "noisy-icon.rkp", Text(noisy));
        Put(dir / "game.lst", tessaly::BuildListing(noisy));
    }
    static std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
};

TEST_P(ToolWriteFails, KeepsTheOldFile) {
    const ToolCase& c = GetParam();
    WriteGames();
    fs::create_directories(dir / "images");
    // Every file the command writes exists before, so that a leftover
    // temporary file is the only way the folder could change.
    for (const char* name : {"out.lst", "out.rkp", "images/icon.png", "images/screen1.png"}) Put(dir / name, "old");
    const fs::path err = dir / "stderr";
    Put(err, "");
    const fs::path folder = (dir / c.target).parent_path();
    const std::vector<std::string> before = Names(folder);

    std::vector<std::string> args{TESSALY_RKPTOOL};
    for (std::string a : c.args) {
        if (std::size_t at = a.find("{dir}"); at != std::string::npos) a.replace(at, 5, dir.string());
        args.push_back(a);
    }
    const int status = WithFileSizeLimit([&] {
        std::FILE* f = std::fopen(err.c_str(), "w");
        if (!f) return 90;
        ::dup2(::fileno(f), 2);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        return 91;
    });
    EXPECT_EQ(status, 1);
    EXPECT_NE(Slurp(err).find(c.expected), std::string::npos) << Slurp(err);
    EXPECT_EQ(Slurp(dir / c.target), "old");
    EXPECT_EQ(Names(folder), before);
}

INSTANTIATE_TEST_SUITE_P(Commands, ToolWriteFails,
                         ::testing::Values(ToolCase{"DisasmListing",
                                                    {"disasm", "{dir}/noisy-icon.rkp", "-o", "{dir}/out.lst"},
                                                    "out.lst",
                                                    "out.lst: File too large"},
                                           ToolCase{"AsmGame",
                                                    {"asm", "{dir}/game.lst", "-o", "{dir}/out.rkp"},
                                                    "out.rkp",
                                                    "out.rkp konnte nicht gespeichert werden"},
                                           ToolCase{"ImagesIcon",
                                                    {"images", "{dir}/noisy-icon.rkp", "-o", "{dir}/images"},
                                                    "images/icon.png",
                                                    "icon.png"},
                                           ToolCase{"ImagesScreen",
                                                    {"images", "{dir}/plain-icon.rkp", "-o", "{dir}/images"},
                                                    "images/screen1.png",
                                                    "screen1.png"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
