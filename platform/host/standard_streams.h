// The process's standard streams as a long-lived Unix program keeps them,
// set up first thing in main, before anything is opened.
#pragma once

namespace intro::host {

// Descriptors 0, 1 and 2 open, on /dev/null where the program was started
// with one closed (`2>&-`, as cron and some service managers do): else the
// next file opened takes its number, and the console text, a message or the
// video's progress is written into that file. False when /dev/null cannot
// be opened.
bool open_closed_standard_streams();

// A reader that goes away (`| head`) makes a write fail with EPIPE, which
// the output reports as its failure, instead of SIGPIPE ending the program
// without a word and with its temporary files left.
void ignore_broken_pipes();

}  // namespace intro::host
