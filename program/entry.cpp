#include "program/entry.h"

#include <cstdint>

#include "core/configuration.h"
#include "core/scene_clock.h"
#include "core/timer.h"
#include "effects/tunnel.h"
#include "effects/tunnel_maps.h"
#include "music/opl.h"
#include "music/player.h"
#include "platform/console.h"
#include "platform/video.h"
#include "scenes/scene_0.h"
#include "scenes/scene_1.h"
#include "scenes/scene_2.h"
#include "scenes/scene_3.h"
#include "scenes/scene_4.h"
#include "screen/canvas.h"

namespace intro {

namespace {

// Code page 437: 0x84 is a-diaeresis.
constexpr const char* notice[] = {
    "\n\n\n\rJotta \x84\x84nikortti toimisi ilman suurempia ongelmia, on sen hyv\x84 olla",
    "\n\rmahdollisimman yhteensopiva Creative Labsin Sound Blasterin kanssa.",
    "\n\r-Orvo Huipelikka\n\n\r",
    "\n\r      [1] Soundblaster/Adlib",
    "\n\r      [0] Ei \x84\x84nt\x84",
    "\n\n\r>",
};
constexpr const char* while_preparing = "\n\rjos ehdit lukea t\x84m\x84n niin liity meihin";

void ask_sound_choice() {
    sound_choice = 2;
    while (sound_choice > 1) sound_choice = static_cast<std::uint8_t>(key_read() - 0x30);
}

void main_loop() {
    while (scene_index != scene_index_end) {
        if (key_pending()) {
            if (key_read() == key_escape) {
                scene_index = scene_index_end;
            } else {
                skip_ahead();
            }
        }
        if ((frame_flag.load() & frame_drawn_bit) == 0) {
            for (const SceneTest& test : main_loop_scene_order)
                if (scene_index == test.scene) test.run();
            frame_flag.fetch_or(frame_drawn_bit);
        }
    }
}

}  // namespace

// Constant-initialised: the hosts read it while their own statics are made.
constinit const SceneTest main_loop_scene_order[5] = {
    {4, run_scene_4}, {3, run_scene_3}, {1, run_scene_1}, {2, run_scene_2}, {0, run_scene_0},
};

void setup_text_screen() {
    set_text_mode();
    clear_text_screen();
    disable_blink();
    place_cursor(1, 25);
}

void run_intro() {
    for (const char* text : notice) console_write(text);
    ask_sound_choice();
    if (sound_choice == 1) opl_reset();
    music_order_pos = 0;
    music_pattern = 0;
    music_row = 0;
    music_substep = 0;
    console_write(while_preparing);
    build_tunnel_map();
    make_tunnel_texture(0x11, 0x44, 0x55, 0x66);
    setup_text_screen();
    clear_canvas(4000);
    fill_half_blocks();
    fx_params[0] = 0;
    fx_params[1] = 0;
    fx_params[2] = 1;
    overlay_row = 0;
    drift_u_frac = 0;
    drift_v_frac = 0;
    drift_u_speed = 8;
    drift_v_speed = 3;
    twist_map(fx_params[2]);
    scene_beat = 0;
    ticks_done = 0;
    timer_ticks.store(0);
    scene_index = 0;
    effect_mode = 0;
    hook_timer();
    set_timer_rate(show_timer_rate);

    main_loop();

    set_timer_rate(standard_timer_rate);
    unhook_timer();
    if (sound_choice == 1) opl_reset();
}

}  // namespace intro
