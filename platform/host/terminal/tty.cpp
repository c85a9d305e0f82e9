#include "platform/host/terminal/tty.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include "platform/host/output_file.h"

namespace intro::host {

namespace {

// Read by signal handlers: plain flags and values set before they are installed.
int keyboard = -1;
bool keyboard_is_tty = false;
termios saved_mode{};
int wake_pipe[2] = {-1, -1};
void (*when_stopping)() = nullptr;
void (*when_continued)() = nullptr;
std::atomic<bool> screen_is_taken{false};
std::atomic<bool> screen_was_taken{false};  // when the show stopped
std::atomic<bool> mode_changed{false};
std::atomic<bool> redraw{true};

// Bytes composed before the screen is taken, written by the handlers as they are.
struct PreparedBytes {
    char bytes[1024];
    std::size_t length = 0;
};
PreparedBytes palette_set, palette_restore;
std::atomic<bool> palette_is_set{false};

void write_prepared(const PreparedBytes& prepared) {
    if (prepared.length > 0) (void)!::write(tty_output_fd, prepared.bytes, prepared.length);
}

void take_input_mode() {
    if (!keyboard_is_tty) return;
    termios raw = saved_mode;
    // Single characters, no echo, no translation; Ctrl-C still interrupts.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    // DOS text carries its own carriage returns.
    raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    tcsetattr(keyboard, TCSAFLUSH, &raw);
    mode_changed.store(true);
}

void fatal_signal(int signal_number) {
    give_tty_back();
    remove_unfinished_outputs();
    ::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

// The parent that /proc/NAME/stat names; 0 when it cannot be read. No
// allocation: the stop handler asks.
pid_t parent_in_stat(int proc, const char* name) {
    char path[64];
    std::size_t at = 0;
    for (const char* c = name; *c != '\0' && at < 32; ++c) path[at++] = *c;
    for (const char* c = "/stat"; *c != '\0'; ++c) path[at++] = *c;
    path[at] = '\0';
    const int file = ::openat(proc, path, O_RDONLY | O_CLOEXEC);
    if (file < 0) return 0;
    char stat[512];
    const ssize_t length = ::read(file, stat, sizeof stat);
    ::close(file);
    // "pid (name) state ppid ...": the name may hold anything, and ends at the last ')'.
    ssize_t end = length;
    while (end > 0 && stat[end - 1] != ')') --end;
    pid_t parent = 0;
    for (ssize_t i = end + 3; end > 0 && i < length && stat[i] >= '0' && stat[i] <= '9'; ++i)
        parent = parent * 10 + (stat[i] - '0');
    return parent;
}

// Whether no shell with job control can continue this process's group: no
// member has its parent in another group of the same session (an orphaned
// group: `tmux new intro`, a program a service started). The kernel ignores
// terminal stops for such a group. Only system calls and /proc, so that the
// stop handler can ask; a /proc that cannot be read counts as not orphaned.
bool group_orphaned() {
    const pid_t group = ::getpgrp();
    const pid_t session = ::getsid(0);
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0) return false;
    bool orphaned = true;
    alignas(dirent64) char entries[4096];
    ssize_t length = 0;
    while (orphaned && (length = ::getdents64(proc, entries, sizeof entries)) > 0) {
        for (ssize_t at = 0; at < length && orphaned;) {
            const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
            at += entry->d_reclen;
            pid_t pid = 0;
            for (const char* c = entry->d_name; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
            if (pid <= 0 || ::getpgid(pid) != group) continue;
            const pid_t parent = parent_in_stat(proc, entry->d_name);
            if (parent > 0 && ::getpgid(parent) != group && ::getsid(parent) == session) orphaned = false;
        }
    }
    ::close(proc);
    return orphaned && length == 0;
}

void window_resized(int) {
    redraw.store(true);
    wake_main_loop();
}

void stop_requested(int) {
    const int interrupted_errno = errno;
    // Nothing could continue it: as the kernel does, the stop is ignored.
    if (group_orphaned()) {
        errno = interrupted_errno;
        return;
    }
    if (when_stopping) when_stopping();
    screen_was_taken.store(screen_is_taken.load());
    give_tty_back();
    ::signal(SIGTSTP, SIG_DFL);
    // The handler runs with SIGTSTP blocked: let the stop through now.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    pthread_sigmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    // Continued; the continue handler has taken the terminal again.
    ::signal(SIGTSTP, stop_requested);
    errno = interrupted_errno;
}

// After a stop by Ctrl-Z or by SIGSTOP alike: whatever the shell did to the
// terminal meanwhile, take it again and draw everything anew.
void continued(int) {
    take_input_mode();
    if (screen_was_taken.exchange(false) || screen_is_taken.load()) take_screen();
    redraw.store(true);
    if (when_continued) when_continued();
    wake_main_loop();
}

void install_signal_handlers() {
    // Ctrl-C ends the show even when the shell started it ignoring SIGINT.
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL})
        ::signal(signal_number, fatal_signal);
    ::signal(SIGWINCH, window_resized);
    ::signal(SIGTSTP, stop_requested);
    ::signal(SIGCONT, continued);
    ::signal(SIGPIPE, SIG_IGN);
    std::atexit(give_tty_back);
}

}  // namespace

bool keyboard_available() {
    if (::isatty(STDIN_FILENO)) return true;
    const int terminal = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (terminal < 0) return false;
    ::close(terminal);
    return true;
}

bool take_tty() {
    if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) {
        std::perror("intro: pipe");
        return false;
    }
    keyboard = ::isatty(STDIN_FILENO) ? STDIN_FILENO : ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (keyboard < 0) {
        std::perror("intro: /dev/tty");
        return false;
    }
    keyboard_is_tty = tcgetattr(keyboard, &saved_mode) == 0;
    install_signal_handlers();
    take_input_mode();
    return true;
}

int keyboard_fd() { return keyboard; }

void on_stop_and_continue(void (*stopping)(), void (*continued)()) {
    when_stopping = stopping;
    when_continued = continued;
}

void take_screen() {
    static const char enter_screen[] = "\x1b[?1049h";
    (void)!::write(tty_output_fd, enter_screen, sizeof enter_screen - 1);
    screen_is_taken.store(true);
    if (palette_set.length > 0) {
        palette_is_set.store(true);
        write_prepared(palette_set);
    }
}

bool screen_taken() { return screen_is_taken.load(); }

bool use_palette(std::string_view set, std::string_view restore) {
    if (set.size() > sizeof palette_set.bytes || restore.size() > sizeof palette_restore.bytes) return false;
    set.copy(palette_set.bytes, set.size());
    restore.copy(palette_restore.bytes, restore.size());
    palette_restore.length = restore.size();
    palette_set.length = set.size();
    return true;
}

// Async-signal-safe: only write() and tcsetattr().
void give_tty_back() {
    static const char leave_screen[] = "\x1b[?2026l\x1b[0m\x1b[?25h\x1b[?1049l";
    static const char reset_colours[] = "\x1b[0m\x1b[?25h";
    // The terminal's own colours first, so that its normal screen never shows in the VGA's.
    if (palette_is_set.exchange(false)) write_prepared(palette_restore);
    if (screen_is_taken.exchange(false))
        (void)!::write(tty_output_fd, leave_screen, sizeof leave_screen - 1);
    else if (mode_changed.load())
        (void)!::write(tty_output_fd, reset_colours, sizeof reset_colours - 1);
    if (mode_changed.exchange(false) && keyboard_is_tty) tcsetattr(keyboard, TCSAFLUSH, &saved_mode);
}

void release_tty() {
    ::signal(SIGTSTP, SIG_DFL);
    ::signal(SIGCONT, SIG_DFL);
    give_tty_back();
}

void write_all(const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(tty_output_fd, data, length);
        if (written < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
}

void write_all(const std::string& text) { write_all(text.data(), text.size()); }

void request_redraw() { redraw.store(true); }
bool redraw_requested() { return redraw.load(); }
bool take_redraw_request() { return redraw.exchange(false); }

void wake_main_loop() {
    const char byte = 1;
    (void)!::write(wake_pipe[1], &byte, 1);
}

int wake_fd() { return wake_pipe[0]; }

void drain_wakes() {
    char buffer[64];
    while (::read(wake_pipe[0], buffer, sizeof buffer) > 0) {
    }
}

}  // namespace intro::host
