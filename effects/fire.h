// The rising fire held in fire_buffer.
#pragma once

namespace intro {

// One step of spread, fuel and sparks; 96 random values.
void fire_step();

}  // namespace intro
