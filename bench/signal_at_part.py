#!/usr/bin/env python3
"""SIGTERM sent the moment an output's temporary file appears, over and over:
how many runs leave a file behind. The program's own clean-up must take the
file with it however early the signal lands, so the count should be 0; a
window between the file's creation and its clean-up's reach shows as runs
that leave one, more often on a busy machine.

    bench/signal_at_part.py [--runs 200] [INTRO]   (default: build/release/platform/main/intro)

Each run writes a WAV and a capture into a fresh folder; an inotify watch on
the folder wakes this script as the first name is made, and the signal goes
out before anything else is done. Exit status 1 when any run left a file.
"""
import argparse
import ctypes
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

IN_CREATE = 0x100
libc = ctypes.CDLL(None, use_errno=True)


def one_run(intro, folder):
    """Runs the program into `folder` and signals it at the first file made
    there. Returns what the folder holds once the program has ended."""
    watch = libc.inotify_init()
    if watch < 0 or libc.inotify_add_watch(watch, folder.encode(), IN_CREATE) < 0:
        sys.exit("signal_at_part: inotify: " + os.strerror(ctypes.get_errno()))
    show = subprocess.Popen([intro, "--headless", "--sound", "on", "--wav", folder + "/a.wav", "--opl-capture",
                             folder + "/a.raw"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # A blocking read: it returns as the first name appears.
    os.read(watch, 4096)
    show.send_signal(signal.SIGTERM)
    status = show.wait()
    os.close(watch)
    return status, sorted(os.listdir(folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("intro", nargs="?", default="build/release/platform/main/intro")
    arguments = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="signal_at_part.")
    left = 0
    not_by_signal = 0
    try:
        for run in range(arguments.runs):
            folder = os.path.join(scratch, str(run))
            os.mkdir(folder)
            status, names = one_run(arguments.intro, folder)
            if status != -signal.SIGTERM:
                not_by_signal += 1
            if names:
                left += 1
                print(f"run {run}: status {status}, left {' '.join(names)}")
    finally:
        shutil.rmtree(scratch)
    print(f"{arguments.runs} runs signalled at their first file: {left} left a file, "
          f"{not_by_signal} did not end by the signal")
    return 1 if left else 0


if __name__ == "__main__":
    sys.exit(main())
