#include "platform/host/show_memory.h"

#include <cstddef>
#include <vector>

// Where the linker put the show's variables (show_memory.ld, made by the build).
extern "C" char intro_show_memory_begin[];
extern "C" char intro_show_memory_end[];

namespace intro::host {

namespace {

std::vector<char> kept;

// Byte by byte, unchecked and never turned into a library call: the stretch
// holds the sanitizers' guard bytes between the variables too.
__attribute__((no_sanitize("address", "thread"))) void copy_bytes(volatile char* to, const volatile char* from,
                                                                  std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
}

std::size_t show_memory_size() { return static_cast<std::size_t>(intro_show_memory_end - intro_show_memory_begin); }

}  // namespace

void keep_show_memory() {
    if (!kept.empty()) return;
    kept.resize(show_memory_size());
    copy_bytes(kept.data(), intro_show_memory_begin, kept.size());
}

void restore_show_memory() { copy_bytes(intro_show_memory_begin, kept.data(), kept.size()); }

}  // namespace intro::host
