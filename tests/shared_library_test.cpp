// Libraries opened by soname for a table of their functions: a table that
// loads calls the library's own functions; one that cannot load says which
// library and why, and keeps saying it.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/host/shared_library.h"

namespace {

using namespace intro::host;

struct MathTable {
    decltype(&::cos) cos;
    decltype(&::ldexp) ldexp;
};

bool fill_math(SharedLibraries& from, MathTable& table) {
    return from.look_up(table.cos, "cos") && from.look_up(table.ldexp, "ldexp");
}

bool loaded(const char* soname) {
    void* handle = ::dlopen(soname, RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

TEST(SharedLibraryTable, LoadsTheLibrarysOwnFunctions) {
    constexpr const char* sonames[] = {"libm.so.6"};
    const SharedLibraryTable<MathTable> math(sonames, fill_math);
    std::string reason = "untouched";
    const MathTable* table = math.get(reason);
    ASSERT_NE(table, nullptr) << reason;
    EXPECT_EQ(reason, "untouched");
    EXPECT_EQ(table->cos(0.0), 1.0);
    EXPECT_EQ(table->ldexp(3.0, 4), 48.0);
}

TEST(SharedLibraryTable, AMissingLibraryIsNamedWithTheLoadersReasonEveryTime) {
    constexpr const char* sonames[] = {"libintro-absent.so.7"};
    const SharedLibraryTable<MathTable> absent(sonames, fill_math);
    for (int ask = 0; ask < 2; ++ask) {
        std::string reason;
        EXPECT_EQ(absent.get(reason), nullptr);
        EXPECT_EQ(reason, "libintro-absent.so.7: cannot open shared object file: No such file or directory");
    }
}

TEST(SharedLibraryTable, AMissingFunctionIsNamedWithTheLibrariesLookedIn) {
    struct Table {
        decltype(&::cos) cos;
        void (*missing)();
    };
    constexpr const char* sonames[] = {"libm.so.6", "libc.so.6"};
    const SharedLibraryTable<Table> table(sonames, [](SharedLibraries& from, Table& t) {
        return from.look_up(t.cos, "cos") && from.look_up(t.missing, "intro_absent_function");
    });
    std::string reason;
    EXPECT_EQ(table.get(reason), nullptr);
    EXPECT_EQ(reason, "libm.so.6, libc.so.6 have no intro_absent_function");
}

// zlib stands for a library this test does not link: after a missing
// library, the set goes no further.
TEST(SharedLibraryTable, ASetStopsAtTheFirstLibraryThatCannotBeOpened) {
    ASSERT_FALSE(loaded("libz.so.1"));
    constexpr const char* sonames[] = {"libintro-absent.so.7", "libz.so.1"};
    SharedLibraries libraries;
    EXPECT_FALSE(libraries.open(sonames));
    EXPECT_EQ(libraries.failure(), "libintro-absent.so.7: cannot open shared object file: No such file or directory");
    EXPECT_FALSE(loaded("libz.so.1"));
}

}  // namespace
