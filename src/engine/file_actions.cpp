#include "engine/file_actions.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/utf8.h"

extern char** environ;

namespace nimbrel {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD";

}  // namespace

std::string repairUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        const Utf8Sequence sequence = utf8At(bytes, i);
        if (sequence.length) {
            out.append(bytes, i, sequence.length);
            i += sequence.length;
        } else {
            out += kReplacement;
            i += sequence.bad;
        }
    }
    return out;
}

CommandResult FileActions::run(const std::string& executable, const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return {-1, std::strerror(errno)};
    const int readEnd = fds[0], writeEnd = fds[1];

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd, STDERR_FILENO);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(writeEnd);
    if (spawnError != 0) {
        close(readEnd);
        return {-1, std::strerror(spawnError)};
    }

    // Read while the program runs: a program that writes more than the pipe holds would otherwise
    // wait forever for a reader that only comes once it has ended.
    std::string raw;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n > 0) {
            raw.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(readEnd);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return {-1, std::strerror(errno)};
    }
    const int32_t code = WIFEXITED(status)     ? WEXITSTATUS(status)
                         : WIFSIGNALED(status) ? WTERMSIG(status)
                                               : -1;
    return {code, repairUtf8(raw)};
}

}  // namespace nimbrel
