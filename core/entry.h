// Program entry: the notice and sound choice, set-up, the main loop, shut-down.
#pragma once
#include <cstdint>

namespace intro {

// 1: music on the FM synthesiser, 0: silent. Written only by the prompt.
extern std::uint8_t sound_choice;

void setup_text_screen();
// Runs the whole program, from the notice to the return to the system.
void run_intro();

}  // namespace intro
