// Runs rkptool for a test: in-process through RunRkptool where rkptool's
// behaviour is the point, or as a real program where the program itself is
// (its exit status and both streams as a user at a terminal sees them).
// Neither goes through a shell, so that a blank or any other character in a
// path reaches the program as it is.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/rkptool.h"
#include "support/game_fixtures.h"

extern char** environ;

namespace tessaly::test {

struct ToolRun {
    int status;
    std::string out;
    std::string err;
};

// rkptool in this process: the arguments after the program name.
inline ToolRun RunRkptoolInProcess(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    const int status = RunRkptool(args, out, err);
    return {status, out.str(), err.str()};
}

// program with args as its argument vector; its streams go to the files
// "stdout" and "stderr" in dir. A program that cannot be started or that
// ends by a signal gives status 127 or 128 + the signal, as a shell would.
inline ToolRun RunProgram(const std::string& program, const std::filesystem::path& dir,
                          const std::vector<std::string>& args) {
    const std::filesystem::path out = dir / "stdout", err = dir / "stderr";
    std::vector<std::string> words{program};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return {127, "", program + ": " + std::strerror(started) + "\n"};
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {}
    const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return {status, ReadFile(out), ReadFile(err)};
}

}  // namespace tessaly::test
