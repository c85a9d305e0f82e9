// The show's own memory: every variable of the show's modules (not the
// emulated PC's, nor a host's), which the linker keeps together. Put back as
// the program was loaded, with the machine reset (reset_machine), it lets a
// host play the show again in the same process exactly as a fresh one would:
// a seek to an earlier moment, a test that plays twice.
#pragma once

namespace intro::host {

// Keeps the show's memory as it is now, the first time it is called: before
// the show has run.
void keep_show_memory();
// Puts back what keep_show_memory() kept; while the show does not run.
void restore_show_memory();

}  // namespace intro::host
