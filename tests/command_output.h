// A shell command's exit status and what it wrote, for the tests that drive a
// program from outside.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace intro::testing {

struct CommandOutput {
    int status = -1;     // its exit status; -1 when a signal ended it
    std::string output;  // its standard output, to the end
};

// Runs `sh -c command`; redirections in `command` choose what the output holds.
inline CommandOutput run_command(const std::string& command) {
    CommandOutput result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = ::pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace intro::testing
