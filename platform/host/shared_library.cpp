#include "platform/host/shared_library.h"

#include <dlfcn.h>

namespace intro::host {

bool SharedLibraries::open(std::span<const char* const> sonames) {
    for (const char* soname : sonames) {
        void* handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) {
            // dlerror names the library that failed: this one, or one it needs.
            failure_ = ::dlerror();
            return false;
        }
        handles_.push_back(handle);
        sonames_ += (sonames_.empty() ? "" : ", ") + std::string(soname);
    }
    return true;
}

void* SharedLibraries::address(const char* name) {
    for (void* handle : handles_)
        if (void* found = ::dlsym(handle, name)) return found;
    failure_ = sonames_ + (handles_.size() > 1 ? " have no " : " has no ") + name;
    return nullptr;
}

}  // namespace intro::host
