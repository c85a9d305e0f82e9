#include "platform/host/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string_view>
#include <utility>

namespace intro::host {

// Every output created and not yet committed or discarded, newest first.
// Changed only on the main thread, before and after the show; walked by
// signal handlers, hence the atomic links.
struct OpenOutputs {
    static inline std::atomic<OutputFile*> first{nullptr};
    static inline std::atomic<int> failed{0};

    static void add(OutputFile& file) {
        file.next_.store(first.load());
        first.store(&file);
        file.registered_ = true;
    }
    static void remove(OutputFile& file) {
        if (!file.registered_) return;
        file.registered_ = false;
        if (file.failed()) --failed;
        for (std::atomic<OutputFile*>* link = &first; OutputFile* open = link->load(); link = &open->next_) {
            if (open != &file) continue;
            link->store(file.next_.load());
            return;
        }
    }
    static const OutputFile* named(const std::string& identity) {
        for (const OutputFile* open = first.load(); open; open = open->next_.load())
            if (open->identity_ == identity) return open;
        return nullptr;
    }
};

namespace {

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction previous_actions[std::size(cleanup_signals)];

// The thread between making a temporary file and recording it (0: none),
// and whether a clean-up has begun: a clean-up waits for the one and the
// maker checks the other, so no file falls between them.
std::atomic<pid_t> thread_making_a_file{0};
std::atomic<bool> clean_up_begun{false};

// While a temporary file is made and recorded: the cleanup signals wait on
// this thread, and a clean-up on another thread (the window's libraries run
// threads of their own) waits for the file to be recorded.
class MakingAFile {
public:
    MakingAFile() {
        sigset_t cleanup;
        sigemptyset(&cleanup);
        for (int signal_number : cleanup_signals) sigaddset(&cleanup, signal_number);
        ::pthread_sigmask(SIG_BLOCK, &cleanup, &previous_mask_);
        thread_making_a_file.store(::gettid());
    }
    ~MakingAFile() {
        thread_making_a_file.store(0);
        ::pthread_sigmask(SIG_SETMASK, &previous_mask_, nullptr);
    }
    MakingAFile(const MakingAFile&) = delete;
    MakingAFile& operator=(const MakingAFile&) = delete;

private:
    sigset_t previous_mask_{};
};

void remove_and_end(int signal_number) {
    remove_unfinished_outputs();
    for (std::size_t i = 0; i < std::size(cleanup_signals); ++i)
        if (cleanup_signals[i] == signal_number) ::sigaction(signal_number, &previous_actions[i], nullptr);
    // Delivered as the handler returns, to what was there before: the end.
    ::raise(signal_number);
}

// Once, before the first output's file is made: whatever way the run ends,
// no temporary file stays. A signal the run was started to ignore stays
// ignored.
void clean_up_on_every_way_out() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    std::atexit(remove_unfinished_outputs);
    for (std::size_t i = 0; i < std::size(cleanup_signals); ++i) {
        ::sigaction(cleanup_signals[i], nullptr, &previous_actions[i]);
        if (previous_actions[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = remove_and_end;
        sigemptyset(&action.sa_mask);
        ::sigaction(cleanup_signals[i], &action, nullptr);
    }
}

std::string device_and_inode(const struct stat& status) {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

mode_t new_file_mode() {
    // Only the main thread runs while outputs are created.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The folder that a path's last part lies in, and that part.
std::pair<std::string, std::string> folder_and_name(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

// The kernel's rule for links in a shared folder such as /tmp (sticky and
// writable by all): one is followed only when it belongs to the user or to
// the folder's owner, so that nobody can plant a link there that makes the
// program write someone else's file. 0, or why the link is not followed.
int refused_in_shared_folder(const std::string& link, const struct stat& link_status) {
    struct stat folder_status {};
    if (::stat(folder_and_name(link).first.c_str(), &folder_status) != 0) return errno;
    const bool shared = (folder_status.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
    if (shared && link_status.st_uid != ::geteuid() && link_status.st_uid != folder_status.st_uid) return EACCES;
    return 0;
}

// Where the file of a name that does not exist goes: the name itself, or
// where its dangling symbolic links lead, as the shell's `>` follows them.
// 0, or why the links cannot be followed.
int follow_dangling_links(std::string& path) {
    constexpr int most_links = 40;  // as the kernel follows
    for (int links = 0;; ++links) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? 0 : errno;
        if (!S_ISLNK(status.st_mode)) return 0;
        if (links == most_links) return ELOOP;
        if (const int refused = refused_in_shared_folder(path, status)) return refused;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == sizeof target) return ENAMETOOLONG;
        const std::string_view points_to(target, static_cast<std::size_t>(length));
        const std::size_t slash = path.rfind('/');
        if (points_to.starts_with('/') || slash == std::string::npos) path = points_to;
        else path = path.substr(0, slash + 1) + std::string(points_to);
    }
}

}  // namespace

OutputFile::~OutputFile() { discard(); }

bool OutputFile::create(std::string_view option, const std::string& path, std::string& complaint) {
    discard();
    option_ = option;
    path_ = path;
    auto give_up = [&](const std::string& why) {
        complaint = why;
        option_.clear();
        path_.clear();
        identity_.clear();
        target_.clear();
        return false;
    };
    auto refuse = [&](const std::string& error) {
        return give_up(std::string(option) + ": cannot create '" + path + "': " + error);
    };
    if (path.empty()) return refuse("no file name");
    if (path.back() == '/') return refuse(std::strerror(EISDIR));

    std::string target = path;
    mode_t mode = 0;
    bool in_place = false;
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) return refuse(std::strerror(EISDIR));
        identity_ = "file " + device_and_inode(status);
        in_place = !S_ISREG(status.st_mode);
        if (!in_place) {
            if (::access(path.c_str(), W_OK) != 0) return refuse(std::strerror(errno));
            // Through a symbolic link to the file itself, which is replaced.
            char real[PATH_MAX];
            if (!::realpath(path.c_str(), real)) return refuse(std::strerror(errno));
            target = real;
            mode = status.st_mode & 07777;
        }
    } else {
        if (errno != ENOENT) return refuse(std::strerror(errno));
        if (const int error = follow_dangling_links(target)) return refuse(std::strerror(error));
        if (target.back() == '/') return refuse(std::strerror(EISDIR));
        const auto [folder, name] = folder_and_name(target);
        struct stat folder_status {};
        if (::stat(folder.c_str(), &folder_status) != 0) return refuse(std::strerror(errno));
        if (!S_ISDIR(folder_status.st_mode)) return refuse(std::strerror(ENOTDIR));
        identity_ = "new " + device_and_inode(folder_status) + "/" + name;
        mode = new_file_mode();
    }
    if (const OutputFile* other = OpenOutputs::named(identity_))
        return give_up(std::string(option) + ": '" + path + "' is also the file of " + other->option_);

    target_ = target;
    creator_ = ::getpid();
    clean_up_on_every_way_out();
    const auto [folder, name] = folder_and_name(target);
    const int error = in_place ? open_in_place() : make_temporary(folder + "/." + name + ".XXXXXX.part", mode);
    if (error != 0) return refuse(std::strerror(error));
    return true;
}

int OutputFile::open_in_place() {
    const int descriptor = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0) return errno;
    seekable_ = ::lseek(descriptor, 0, SEEK_CUR) >= 0;
    if (const int error = take_stream(descriptor)) return error;
    OpenOutputs::add(*this);
    return 0;
}

int OutputFile::make_temporary(const std::string& pattern, mode_t mode) {
    // The name is filled in where it lies: nothing is allocated while the
    // signals wait, so a clean-up interrupting an allocation on another
    // thread cannot hold up this one.
    temporary_ = pattern;
    int descriptor = -1;
    {
        const MakingAFile making;
        descriptor = ::mkostemps(temporary_.data(), 5, O_CLOEXEC);
        if (descriptor < 0) {
            const int error = errno;
            temporary_.clear();
            return error;
        }
        OpenOutputs::add(*this);
        // A clean-up that ran meanwhile on another thread may have passed it by.
        if (clean_up_begun.load()) ::unlink(temporary_.c_str());
    }
    ::fchmod(descriptor, mode);
    seekable_ = true;
    if (const int error = take_stream(descriptor)) {
        discard();
        return error;
    }
    return 0;
}

int OutputFile::take_stream(int descriptor) {
    stream_ = ::fdopen(descriptor, "wb");
    if (stream_) return 0;
    const int error = errno;
    ::close(descriptor);
    return error;
}

bool OutputFile::is_open_on(int descriptor) const {
    struct stat status {};
    return ::fstat(descriptor, &status) == 0 && identity_ == "file " + device_and_inode(status);
}

bool OutputFile::write(const void* bytes, std::size_t size) {
    if (!stream_ || failed()) return false;
    if (size > 0 && std::fwrite(bytes, 1, size, stream_) != size) {
        fail(std::strerror(errno));
        return false;
    }
    return true;
}

bool OutputFile::write_at(std::uint64_t offset, const void* bytes, std::size_t size) {
    return seek(offset) && write(bytes, size) && move_to(0, SEEK_END);
}

bool OutputFile::seek(std::uint64_t offset) { return move_to(static_cast<off_t>(offset), SEEK_SET); }

bool OutputFile::move_to(off_t offset, int whence) {
    if (!stream_ || failed()) return false;
    if (::fseeko(stream_, offset, whence) != 0) {
        fail(std::strerror(errno));
        return false;
    }
    return true;
}

std::ptrdiff_t OutputFile::read_at(std::uint64_t offset, void* bytes, std::size_t size) {
    // What the stream holds goes to the file first; pread leaves the
    // stream's position where it was.
    if (!flush()) return -1;
    const ssize_t read = ::pread(::fileno(stream_), bytes, size, static_cast<off_t>(offset));
    if (read < 0) fail(std::strerror(errno));
    return read;
}

bool OutputFile::flush() {
    if (!stream_ || failed()) return false;
    errno = 0;
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) fail(std::strerror(errno != 0 ? errno : EIO));
    return !failed();
}

void OutputFile::fail(const std::string& reason) {
    if (failed()) return;
    failure_ = reason.empty() ? "write failed" : reason;
    if (registered_) ++OpenOutputs::failed;
}

bool OutputFile::commit(std::string& complaint) {
    if (!stream_) {
        complaint = option_ + ": '" + path_ + "' was never opened";
        return false;
    }
    if (creator_ != ::getpid()) {
        complaint = option_ + ": '" + path_ + "' belongs to the process that created it";
        return false;
    }
    flush();
    if (!failed() && !temporary_.empty() && ::fsync(::fileno(stream_)) != 0) fail(std::strerror(errno));
    if (std::fclose(stream_) != 0) fail(std::strerror(errno));
    stream_ = nullptr;
    if (!failed() && !temporary_.empty() && ::rename(temporary_.c_str(), target_.c_str()) != 0)
        fail(std::strerror(errno));
    if (failed()) {
        complaint = option_ + ": cannot write '" + path_ + "': " + failure_;
        discard();
        return false;
    }
    forget();
    temporary_.clear();
    return true;
}

void OutputFile::discard() {
    // A forked copy neither removes the file nor closes the stream, which
    // would write what the buffer holds a second time.
    const bool own = creator_ == ::getpid();
    if (stream_ && own) std::fclose(stream_);
    stream_ = nullptr;
    forget();
    if (!temporary_.empty() && own) ::unlink(temporary_.c_str());
    temporary_.clear();
    failure_.clear();
}

void OutputFile::forget() {
    OpenOutputs::remove(*this);
    identity_.clear();
}

bool an_output_failed() { return OpenOutputs::failed.load() > 0; }

// Async-signal-safe: atomics, getpid(), gettid() and unlink().
void remove_unfinished_outputs() {
    clean_up_begun.store(true);
    // A file being made on another thread is recorded within a few system
    // calls; waiting for it takes it too.
    for (pid_t making = thread_making_a_file.load(); making != 0 && making != ::gettid();
         making = thread_making_a_file.load()) {
    }
    const pid_t self = ::getpid();
    for (const OutputFile* open = OpenOutputs::first.load(); open; open = open->next_.load())
        if (open->creator_ == self && !open->temporary_.empty()) ::unlink(open->temporary_.c_str());
}

}  // namespace intro::host
