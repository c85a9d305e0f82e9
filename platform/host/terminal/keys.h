// The keyboard as the terminal sends it, turned into DOS keyboard characters.
#pragma once
#include <cstdint>
#include <deque>
#include <string>

namespace intro::host {

// Keyboard bytes from the terminal into DOS keyboard characters: a key that
// sends an escape sequence, and Alt with a key (ESC at once followed by it),
// becomes 0 and its scan code; a lone ESC stays 27; UTF-8 becomes its code
// page 437 byte. The terminal's own reports (a colour, its device
// attributes) are no keys. An unfinished sequence is left in `bytes` unless `complete`
// is set.
void translate_keys(std::string& bytes, std::deque<std::uint8_t>& keys, bool complete);

// The terminal's keyboard (keyboard_fd()). Forgets what was read before.
void open_keyboard();
// Reads what input there is, waiting up to timeout_ms (-1: for ever) for the
// first byte. Once the input is closed it never waits.
void read_keyboard(int timeout_ms);
bool keyboard_closed();
// The bytes read and not yet made into keys, for a reader of the terminal's
// answers; and those of them that answered nothing, back to be keys.
std::string take_keyboard_bytes();
void return_keyboard_bytes(const std::string& bytes);
// Decodes what has been read, giving the rest of an escape sequence a moment
// to arrive; true when a character is waiting.
bool key_waiting();
// The next character; only after key_waiting() said yes.
std::uint8_t take_key();

}  // namespace intro::host
