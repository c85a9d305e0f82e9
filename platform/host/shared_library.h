// Libraries opened by soname at run time rather than linked: a run maps
// them only when it first needs them. Each user keeps one table of the
// functions it calls, typed from the library's headers at build time, and
// fills it here.
#pragma once
#include <span>
#include <string>
#include <vector>

namespace intro::host {

// A set of libraries opened together, for their functions.
class SharedLibraries {
public:
    // Opens every soname in order, binding its functions at once. False when
    // one cannot be opened: `failure()` is the loader's reason, which names
    // it. Those opened before it stay: the run ends on the failure, and not
    // every library gives back what its start-up took when it is closed.
    bool open(std::span<const char* const> sonames);
    // Sets `function` to `name` in the first of the libraries that has it.
    // False when none has it, with that as the failure.
    template <typename Function>
    bool look_up(Function& function, const char* name) {
        function = reinterpret_cast<Function>(address(name));
        return function != nullptr;
    }
    const std::string& failure() const { return failure_; }

private:
    void* address(const char* name);
    std::vector<void*> handles_;
    std::string sonames_;  // for the failure: "libone.so.1, libtwo.so.2"
    std::string failure_;
};

// A table of functions from `sonames`, filled on construction by
// `fill(libraries, table)` (false: a function is missing). Made a function's
// static, it loads on the first call and keeps the table, or the failure, for
// the process's life.
template <typename Table>
class SharedLibraryTable {
public:
    template <typename Fill>
    SharedLibraryTable(std::span<const char* const> sonames, Fill fill)
        : loaded_(libraries_.open(sonames) && fill(libraries_, table_)) {}
    // The table; nullptr, with the failure in `reason`, when it did not load.
    const Table* get(std::string& reason) const {
        if (!loaded_) reason = libraries_.failure();
        return loaded_ ? &table_ : nullptr;
    }

private:
    SharedLibraries libraries_;
    Table table_{};
    bool loaded_ = false;
};

}  // namespace intro::host
