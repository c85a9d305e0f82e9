// The web page's program: the show on the page's backend, with its sound,
// from where the page starts it.
#include "platform/host/web/page_backend.h"
#include "platform/host/web/page_imports.h"
#include "platform/host/web/page_sound.h"
#include "program/entry.h"

int main() {
    const intro::host::PageStart start = intro::host::read_page_start();
    intro::host::start_page_sound(start.tick);
    intro::host::install_page_backend(page_live() != 0, start);
    intro::run_intro();
    intro::host::finish_page_backend();
    return 0;
}
