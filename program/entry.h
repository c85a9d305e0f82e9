// Program entry: the notice and sound choice, set-up, the main loop, shut-down.
#pragma once
#include <cstdint>

namespace intro {

// The scenes in the order the main loop tests them within a pass, each test
// on its own: a scene that comes after the one that ends in this order runs
// in that same pass (scene 2 right after scene 1); the others start in the
// next pass.
struct SceneTest {
    std::uint8_t scene;
    void (*run)();
};
extern const SceneTest main_loop_scene_order[5];

void setup_text_screen();
// Runs the whole program, from the notice to the return to the system.
void run_intro();

}  // namespace intro
