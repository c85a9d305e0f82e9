#!/usr/bin/env python3
"""The show's palette at sixteen colours, with this script as the terminal.

The program runs on a pseudo-terminal whose other end is read here byte for
byte, as its own foreground job in a session of its own (so that Ctrl-Z
stops it and a continue takes it back). When the program asks for the
sixteen colours and the device attributes, the terminal answers as the case
says: all sixteen and then the attributes (as xterm), the attributes alone
(as tmux), or nothing. Each case checks what was sent and in which order:
the question, the VGA's colours once the screen is taken, the terminal's
own back before it is left, on each way out.

Every wait is for bytes or for a process's state; the bound is only there so
that a fault fails instead of hanging.
"""
import os
import pty
import select
import signal
import struct
import sys
import termios
import fcntl
import time

binary = sys.argv[1]
bound_s = 60

enter_screen = b"\x1b[?1049h"
leave_screen = b"\x1b[?1049l"
question = b"".join(b"\x1b]4;%d;?\x07" % entry for entry in range(16)) + b"\x1b[c"
# The terminal's own sixteen: xterm's, with a black and a white that are not the VGA's, so that giving
# them back is never setting the VGA's; reported as xterm does: two hex digits a component, some
# ended by ST, some by BEL.
xterm_colours = ["1c1c1c", "cd0000", "00cd00", "cdcd00", "0000ee", "cd00cd", "00cdcd", "e5e5e5",
                 "7f7f7f", "ff0000", "00ff00", "ffff00", "5c5cff", "ff00ff", "00ffff", "fafafa"]
attributes = b"\x1b[?64;1;2;6;22c"


def report(entry, colour):
    end = b"\x1b\\" if entry % 2 else b"\x07"
    return b"\x1b]4;%d;rgb:%s/%s/%s" % (entry, colour[0:2].encode(), colour[2:4].encode(), colour[4:6].encode()) + end


answers = {
    "all": b"".join(report(entry, colour) for entry, colour in enumerate(xterm_colours)) + attributes,
    "attributes": attributes,
    "none": b"",
}

# The VGA's sixteen at the terminal's entries (ANSI order: red, green, yellow, blue...).
vga = ["000000", "0000aa", "00aa00", "00aaaa", "aa0000", "aa00aa", "aa5500", "aaaaaa",
       "555555", "5555ff", "55ff55", "55ffff", "ff5555", "ff55ff", "ffff55", "ffffff"]
vga_to_ansi = [0, 4, 2, 6, 1, 5, 3, 7]


def at_entries(colours):
    """The colours of VGA order at the terminal's entries, as entry: 'rrggbb'."""
    return {(colour & 8) | vga_to_ansi[colour & 7]: colours[colour] for colour in range(16)}


def osc_4_sixteen_bits(entry, colour):
    parts = [colour[i:i + 2] * 2 for i in (0, 2, 4)]
    return b"\x1b]4;%d;rgb:%s\x07" % (entry, "/".join(parts).encode())


# Each a palette's sixteen sequences, in whatever order they come.
osc_4_vga = [osc_4_sixteen_bits(entry, colour) for entry, colour in at_entries(vga).items()]
osc_4_xterm_back = [osc_4_sixteen_bits(entry, colour) for entry, colour in enumerate(xterm_colours)]
initc_vga = [b"\x1b]4;%d;rgb:%s/%s/%s\x1b\\" % (entry, colour[0:2].upper().encode(), colour[2:4].upper().encode(),
                                                colour[4:6].upper().encode())
             for entry, colour in at_entries(vga).items()]
console_vga = [b"\x1b]P%x%s" % (entry, colour.encode()) for entry, colour in at_entries(vga).items()]


class Show:
    def __init__(self, term, options, answer):
        self.answer = answers[answer]
        self.answered = False
        self.output = bytearray()
        self.status = None
        pid_pipe = os.pipe()
        env = {key: value for key, value in os.environ.items() if key != "COLORTERM"}
        env["TERM"] = term
        self.session, self.master = pty.fork()
        if self.session == 0:
            self.run_as_foreground_job(env, options, pid_pipe[1])
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", 30, 100, 0, 0))
        os.close(pid_pipe[1])
        with os.fdopen(pid_pipe[0]) as pid_file:
            self.pid = int(pid_file.read())

    @staticmethod
    def run_as_foreground_job(env, options, pid_out):
        # The session's leader stays behind as the shell does, so that the show's group is not orphaned.
        job = os.fork()
        if job == 0:
            signal.signal(signal.SIGTTOU, signal.SIG_IGN)
            os.setpgid(0, 0)
            os.tcsetpgrp(0, os.getpid())
            signal.signal(signal.SIGTTOU, signal.SIG_DFL)
            os.execve(binary, [binary, "--sound", "off"] + options, env)
        os.write(pid_out, b"%d" % job)
        os.close(pid_out)
        _, status = os.waitpid(job, 0)
        os._exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))

    def pump(self, timeout_s):
        """Reads what the program wrote, answering its question once; False once it has ended."""
        if self.status is not None:
            return False
        ready, _, _ = select.select([self.master], [], [], timeout_s)
        if ready:
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                chunk = b""
            if chunk:
                self.output += chunk
                if not self.answered and question in self.output:
                    self.answered = True
                    os.write(self.master, self.answer)
                return True
            _, status = os.waitpid(self.session, 0)
            self.status = os.waitstatus_to_exitcode(status)
            return False
        return True

    def wait_for(self, done):
        """Waits until done() holds; False when the program ended or the bound passed first."""
        deadline = time.monotonic() + bound_s
        while not done():
            if time.monotonic() > deadline or not self.pump(0.1):
                return done()
        return True

    def wait_for_bytes(self, expected, after=0):
        return self.wait_for(lambda: self.output.find(expected, after) >= 0)

    def wait_for_all(self, sequences, after):
        return self.wait_for(lambda: all(self.output.find(sequence, after) >= 0 for sequence in sequences))

    def wait_for_end(self):
        while self.pump(bound_s):
            pass
        return self.status

    def process_state(self):
        with open("/proc/%d/stat" % self.pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0]

    def type(self, data):
        os.write(self.master, data)


passes = failures = 0


def check(name, condition, show=None):
    global passes, failures
    if condition:
        passes += 1
        print("ok:", name)
    else:
        failures += 1
        print("FAILED:", name)
        if show is not None:
            print("  | output:", bytes(show.output[:3000]))


def palette_bytes(output):
    """Whatever the program sent that changes or gives back colours, its question left out."""
    rest = bytes(output).replace(question, b"")
    return [marker for marker in (b"\x1b]4;", b"\x1b]104", b"\x1b]P", b"\x1b]R") if marker in rest]


def escape_ends(show):
    show.type(b"\x1b")
    return show.wait_for_end() == 0


# The screen taken, the VGA's colours set on it, and whether the terminal was asked before.
def check_round(name, show, set_bytes, asked):
    check(f"{name}: the screen is taken", show.wait_for_bytes(enter_screen), show)
    check(f"{name}: the VGA's colours set once the screen is taken",
          show.wait_for_all(set_bytes, show.output.find(enter_screen)), show)
    check(f"{name}: the terminal was {'asked first' if asked else 'not asked'}",
          (question in show.output) == asked and (not asked or show.output.find(question) < show.output.find(enter_screen)),
          show)


def gives_back(show, back_sequences, start):
    """The terminal's whole palette back after `start`, before the screen is left."""
    leave = show.output.find(leave_screen, start)
    return leave >= 0 and all(0 <= show.output.find(sequence, start) < leave for sequence in back_sequences)


def last_set(show, set_sequences):
    return max(show.output.rfind(sequence) for sequence in set_sequences)


# 1. TERM=xterm, whose entry is silent: asked, it answers, and has its own colours back after ESC.
show = Show("xterm", [], "all")
check_round("xterm answering", show, osc_4_vga, asked=True)
check("xterm answering: the question's answers are not shown, echoed or taken as keys",
      b"rgb:cd/00/00" not in show.output, show)
check("xterm answering: ESC ends the show", escape_ends(show), show)
check("xterm answering: its own colours back before the screen is left after ESC",
      gives_back(show, osc_4_xterm_back, last_set(show, osc_4_vga)), show)

# 2. Ctrl-Z gives the colours back with the screen; the continue sets them again.
show = Show("xterm", [], "all")
check_round("Ctrl-Z", show, osc_4_vga, asked=True)
stop_at = len(show.output)
show.type(b"\x1a")
check("Ctrl-Z: the show stops", show.wait_for(lambda: show.process_state() == "T"), show)
check("Ctrl-Z: its own colours back before the screen is left",
      show.wait_for_bytes(leave_screen, stop_at) and gives_back(show, osc_4_xterm_back, stop_at), show)
continue_at = len(show.output)
os.kill(show.pid, signal.SIGCONT)
check("continued: the screen taken again and the VGA's colours set again",
      show.wait_for_all(osc_4_vga, continue_at) and
      0 <= show.output.find(enter_screen, continue_at) < min(show.output.find(sequence, continue_at)
                                                             for sequence in osc_4_vga), show)
check("continued: ESC ends the show", escape_ends(show), show)
check("continued: its own colours back after ESC", gives_back(show, osc_4_xterm_back, last_set(show, osc_4_vga)),
      show)

# 3. A signal that ends the show gives them back too.
show = Show("xterm", [], "all")
check_round("SIGTERM", show, osc_4_vga, asked=True)
os.kill(show.pid, signal.SIGTERM)
check("SIGTERM ends the show by the signal", show.wait_for_end() == 128 + signal.SIGTERM, show)
check("SIGTERM: its own colours back", gives_back(show, osc_4_xterm_back, last_set(show, osc_4_vga)), show)

# 4. Terminals that do not answer the colour question: nothing set, and the show starts all the same.
for answer, kind in (("attributes", "the attributes alone (as tmux)"), ("none", "nothing, within the bound")):
    show = Show("xterm", [], answer)
    check(f"answering {kind}: asked", show.wait_for_bytes(question), show)
    check(f"answering {kind}: the show takes the screen", show.wait_for_bytes(enter_screen), show)
    check(f"answering {kind}: ESC ends the show", escape_ends(show), show)
    check(f"answering {kind}: no colour set or given back", palette_bytes(show.output) == [], show)

# 5. Entries that say how: xterm-256color and the Linux console, at sixteen colours; nothing asked.
for term, set_bytes, back_bytes in (("xterm-256color", initc_vga, [b"\x1b]104\x07"]), ("linux", console_vga, [b"\x1b]R"])):
    show = Show(term, ["--colors", "16"], "all")
    check_round(term, show, set_bytes, asked=False)
    check(f"{term}: ESC ends the show", escape_ends(show), show)
    check(f"{term}: its own colours back by the entry's oc", gives_back(show, back_bytes, last_set(show, set_bytes)),
          show)

# 6. Left alone: --palette keep, and the depths that name their colours exactly.
for term, options in (("xterm", ["--palette", "keep"]), ("xterm-256color", []), ("xterm", ["--colors", "24bit"])):
    show = Show(term, options, "all")
    name = f"TERM={term} {' '.join(options)}"
    check(f"{name}: the show takes the screen", show.wait_for_bytes(enter_screen), show)
    check(f"{name}: ESC ends the show", escape_ends(show), show)
    check(f"{name}: nothing asked, set or given back", question not in show.output and palette_bytes(show.output) == [],
          show)

print(f"{passes} passed, {failures} failed")
sys.exit(1 if failures else 0)
