// Where a build-time tool is in the source it reads, and how it stops on an
// error there: "file:line: message", exit status 1, so the build names the
// piece and the place.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

namespace source_text {

inline std::string source_name;
inline int line_number = 0;

[[noreturn]] inline void fail(const std::string& message) {
    std::fprintf(stderr, "%s:%d: %s\n", source_name.c_str(), line_number, message.c_str());
    std::exit(1);
}

inline int to_int(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') fail("not a number: '" + text + "'");
    return static_cast<int>(value);
}

}  // namespace source_text
