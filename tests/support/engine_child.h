#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace nimbrel::test {

// What `body` returns, run in a child process (limits set there stay there). The text comes back
// through a pipe. nullopt when `body` exits with 120 (it could not set itself up).
inline std::optional<std::string> outputInChild(const std::function<std::string()>& body) {
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        const std::string out = body();
        for (size_t done = 0; done < out.size();) {
            const ssize_t n = write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) _exit(1);
            done += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; child > 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, size_t(n));
    close(fds[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return std::nullopt;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 120) return std::nullopt;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return out + "\n(the child process failed)";
    return out;
}

// The same as the unprivileged user "nobody", so that permissions apply even to root, and no report
// file has to be given to "nobody"; a normal user runs `body` in this process. nullopt when the
// switch to "nobody" failed.
inline std::optional<std::string> outputAsNobody(const std::function<std::string()>& body) {
    if (geteuid() != 0) return body();
    return outputInChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(120);
        return body();
    });
}

}  // namespace nimbrel::test
