#include "platform/host/terminal/keys.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <utility>

#include "platform/console.h"
#include "platform/host/cp437.h"
#include "platform/host/terminal/tty.h"
#include "platform/host/wall_clock.h"

namespace intro::host {

namespace {

constexpr int escape_wait_ms = 25;  // how long the rest of a key's sequence may take

struct Keyboard {
    std::string input;  // bytes read but not yet made into keys
    std::deque<std::uint8_t> keys;
    bool closed = false;
} keyboard;

// DOS scan codes of the keys that send escape sequences.
std::uint8_t scan_code_of_csi(const std::string& params, char final_byte) {
    switch (final_byte) {
        case 'A': return 0x48;
        case 'B': return 0x50;
        case 'C': return 0x4D;
        case 'D': return 0x4B;
        case 'H': return 0x47;
        case 'F': return 0x4F;
        case 'P': return 0x3B;
        case 'Q': return 0x3C;
        case 'R': return 0x3D;
        case 'S': return 0x3E;
        case 'Z': return 0x0F;
        case '~': break;
        default: return 0;
    }
    switch (std::atoi(params.c_str())) {
        case 1: case 7: return 0x47;
        case 2: return 0x52;
        case 3: return 0x53;
        case 4: case 8: return 0x4F;
        case 5: return 0x49;
        case 6: return 0x51;
        case 11: return 0x3B;
        case 12: return 0x3C;
        case 13: return 0x3D;
        case 14: return 0x3E;
        case 15: return 0x3F;
        case 17: return 0x40;
        case 18: return 0x41;
        case 19: return 0x42;
        case 20: return 0x43;
        case 21: return 0x44;
        case 23: return 0x85;
        case 24: return 0x86;
        default: return 0;
    }
}

// DOS scan codes of Alt with a letter or a digit; 0 for any other key.
std::uint8_t scan_code_of_alt(std::uint8_t key) {
    struct Row {
        const char* keys;
        std::uint8_t first_scan_code;
    };
    static constexpr Row rows[] = {{"qwertyuiop", 0x10}, {"asdfghjkl", 0x1E}, {"zxcvbnm", 0x2C}, {"1234567890-=", 0x78}};
    const auto lower = static_cast<char>(key >= 'A' && key <= 'Z' ? key + ('a' - 'A') : key);
    for (const Row& row : rows)
        for (std::size_t i = 0; row.keys[i] != 0; ++i)
            if (row.keys[i] == lower) return static_cast<std::uint8_t>(row.first_scan_code + i);
    return 0;
}

std::size_t utf8_length(std::uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

}  // namespace

void translate_keys(std::string& bytes, std::deque<std::uint8_t>& keys, bool complete) {
    auto extended = [&](std::uint8_t scan_code) {
        keys.push_back(0);
        keys.push_back(scan_code);
    };
    while (!bytes.empty()) {
        const auto lead = static_cast<std::uint8_t>(bytes[0]);
        if (lead == key_escape) {
            if (bytes.size() == 1 && !complete) return;
            const auto next = static_cast<std::uint8_t>(bytes.size() > 1 ? bytes[1] : 0);
            if (bytes.size() == 1 || next == key_escape) {
                keys.push_back(key_escape);
                bytes.erase(0, 1);
                continue;
            }
            if (next == ']') {
                // A colour report (OSC 4) that came after the wait for it
                // ended is no key; Alt+] is ESC and ] alone.
                if (bytes.size() == 2 && !complete) return;
                if (bytes.size() > 2 && bytes[2] >= '0' && bytes[2] <= '9') {
                    const std::size_t end = bytes.find_first_of("\x07\\", 3);
                    if (end == std::string::npos) {
                        if (complete) bytes.clear();
                        return;
                    }
                    bytes.erase(0, end + 1);
                    continue;
                }
            }
            if (next != '[' && next != 'O') {
                // ESC at once followed by a key is how terminals send Alt
                // with it; DOS gives 0 and the chord's scan code.
                const std::size_t length = 1 + utf8_length(next);
                if (bytes.size() < length) {
                    if (complete) bytes.clear();
                    return;
                }
                extended(scan_code_of_alt(next));
                bytes.erase(0, length);
                continue;
            }
            std::size_t end = 2;
            if (bytes[1] == '[')
                while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
            if (end >= bytes.size()) {
                if (!complete) return;
                extended(0);
                bytes.clear();
                return;
            }
            // The device attributes (CSI ? ... c) are the terminal's answer, not a key.
            if (bytes[2] != '?' || bytes[end] != 'c') extended(scan_code_of_csi(bytes.substr(2, end - 2), bytes[end]));
            bytes.erase(0, end + 1);
        } else if (lead >= 0x80) {
            const std::size_t length = utf8_length(lead);
            if (bytes.size() < length) {
                if (complete) bytes.clear();
                return;
            }
            std::uint8_t byte;
            if (utf8_to_cp437(bytes.substr(0, length), byte)) keys.push_back(byte);
            bytes.erase(0, length);
        } else {
            // The terminal's backspace is DEL; DOS gives 8.
            keys.push_back(lead == 0x7F ? 0x08 : lead);
            bytes.erase(0, 1);
        }
    }
}

void open_keyboard() { keyboard = Keyboard{}; }

void read_keyboard(int timeout_ms) {
    if (keyboard.closed) return;
    pollfd watch{keyboard_fd(), POLLIN, 0};
    // While no clock runs (the prompt of a run from a start point), this
    // wait takes a continue after Ctrl-Z; while one does, its ticker does.
    sigset_t during_wait;
    pthread_sigmask(SIG_SETMASK, nullptr, &during_wait);
    if (!wall_clock_running()) sigdelset(&during_wait, SIGCONT);
    const timespec timeout{timeout_ms / 1000, timeout_ms % 1000 * 1'000'000L};
    if (::ppoll(&watch, 1, timeout_ms < 0 ? nullptr : &timeout, &during_wait) <= 0) return;
    char buffer[256];
    const ssize_t count = ::read(keyboard_fd(), buffer, sizeof buffer);
    if (count > 0) {
        keyboard.input.append(buffer, static_cast<std::size_t>(count));
        return;
    }
    // In raw mode no bytes is no input yet (a stop and continue may flush
    // what poll saw); the terminal is gone only when it hung up.
    const bool hung_up = (watch.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (hung_up || (count < 0 && errno != EINTR && errno != EAGAIN)) keyboard.closed = true;
}

std::string take_keyboard_bytes() { return std::exchange(keyboard.input, {}); }

void return_keyboard_bytes(const std::string& bytes) { keyboard.input.insert(0, bytes); }

bool keyboard_closed() { return keyboard.closed; }

bool key_waiting() {
    translate_keys(keyboard.input, keyboard.keys, false);
    if (!keyboard.input.empty()) {
        read_keyboard(escape_wait_ms);
        translate_keys(keyboard.input, keyboard.keys, true);
    }
    return !keyboard.keys.empty();
}

std::uint8_t take_key() {
    const std::uint8_t key = keyboard.keys.front();
    keyboard.keys.pop_front();
    return key;
}

}  // namespace intro::host
