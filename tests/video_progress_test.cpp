// The progress line of a video render: its text at named points, and how
// often it is written on a terminal and elsewhere.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/host/video/progress.h"

namespace {

using namespace intro::host;

constexpr double tick_s = 16384.0 / 1193182.0;

TEST(VideoProgressTest, LineSaysHowFarHowFastAndHowLong) {
    const struct {
        std::uint64_t done = 0, total = 0;
        double elapsed_s = 0;
        const char* line = nullptr;
        bool ended = false;  // the last line
    } cases[] = {
        {0, 11500, 0.0, "video   0%  0/11500 frames  --x real time  --:-- left"},
        // 4830 ticks are 66.3 s of show in 10 s; 6670 more at that pace take 13.8 s.
        {4830, 11500, 10.0, "video  42%  4830/11500 frames  6.6x real time  0:14 left"},
        {11499, 11500, 20.0, "video  99%  11499/11500 frames  7.9x real time  0:01 left"},
        // 11500 ticks are 157.9 s of show.
        {11500, 11500, 21.6, "video 100%  11500/11500 frames  7.3x real time  took 0:22"},
        {600, 600, 125.0, "video 100%  600/600 frames  0.1x real time  took 2:05"},
        // The time taken is rounded, the time left rounded up.
        {601, 601, 2.08, "video 100%  601/601 frames  4.0x real time  took 0:02"},
        {300, 601, 2.01, "video  49%  300/601 frames  2.0x real time  0:03 left"},
        // A run that a failed output ended: no time left to tell.
        {1400, 11500, 3.2, "video  12%  1400/11500 frames  6.0x real time  stopped after 0:03", true},
        {0, 601, 0.4, "video   0%  0/601 frames  --x real time  stopped after 0:00", true},
        {601, 601, 2.08, "video 100%  601/601 frames  4.0x real time  took 0:02", true},
    };
    for (const auto& c : cases) EXPECT_EQ(format_progress(c.done, c.total, c.elapsed_s, tick_s, c.ended), c.line);
}

// Standard error as the progress line sees it, kept in memory.
struct Captured {
    std::string taken;
    std::FILE* out = fopencookie(this, "w", {.read = nullptr, .write = write, .seek = nullptr, .close = nullptr});

    Captured() = default;
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    ~Captured() { std::fclose(out); }

    static ssize_t write(void* cookie, const char* bytes, std::size_t size) {
        static_cast<Captured*>(cookie)->taken.append(bytes, size);
        return static_cast<ssize_t>(size);
    }
    std::string text() const {
        std::fflush(out);
        return taken;
    }
};

std::size_t count(const std::string& text, char what) {
    std::size_t n = 0;
    for (const char c : text) n += c == what;
    return n;
}

// A terminal line never reaches the last column, where it would wrap: the
// fullest form that fits, with a bar where there is room to spare.
TEST(VideoProgressTest, TerminalLineFitsItsWidth) {
    const struct {
        int columns;
        const char* line;
    } cases[] = {
        {79, "video  42% [########............]  4830/11500 frames  6.6x real time  0:14 left"},
        {60, "video  42%  4830/11500 frames  6.6x real time  0:14 left"},
        {50, "video  42%  4830/11500 frames  6.6x  0:14 left"},
        {30, " 42%  6.6x  0:14 left"},
        {15, " 42%  0:14 left"},
        {6, " 42%"},
        {3, " 42"},
    };
    for (const auto& c : cases) {
        const std::string line = fit_progress(4830, 11500, 10.0, tick_s, false, c.columns);
        EXPECT_EQ(line, c.line) << c.columns;
        EXPECT_LE(line.size(), static_cast<std::size_t>(c.columns));
        if (std::string(c.line).find('[') != std::string::npos) {
            EXPECT_EQ(line.size(), std::size_t(c.columns));
        }
    }
    // The bar fills as the frames do.
    EXPECT_EQ(fit_progress(11500, 11500, 21.6, tick_s, true, 90),
              "video 100% [##############################]  11500/11500 frames  7.3x real time  took 0:22");
}

TEST(VideoProgressTest, TerminalLineUpdatesInPlaceFourTimesASecondAtMost) {
    Captured err;
    ProgressReport report{.out = err.out, .terminal = true, .frame_s = tick_s, .columns = 61};
    // A frame every 50 ms for 1 s: lines at 0, 0.25, 0.5, 0.75 and 1.0 s.
    for (std::uint64_t frame = 1; frame <= 21; ++frame)
        progress_update(report, frame, 100, static_cast<double>(frame - 1) * 0.05);
    const std::string updates = err.text();
    EXPECT_EQ(count(updates, '\r'), 5u);
    EXPECT_EQ(count(updates, '\n'), 0u);
    EXPECT_EQ(updates.rfind("\rvideo   1%  1/100 frames", 0), 0u) << updates;
    EXPECT_NE(updates.find("\rvideo  21%  21/100 frames"), std::string::npos) << updates;
    EXPECT_NE(updates.find(" left\x1b[K"), std::string::npos) << updates;
    progress_finish(report, 100, 100, 5.0);
    const std::string all = err.text();
    EXPECT_EQ(all.substr(updates.size()), "\rvideo 100%  100/100 frames  0.3x real time  took 0:05\x1b[K\n");
}

// A log gets a whole line every five seconds and the last one, never a
// carriage return or an escape.
TEST(VideoProgressTest, PlainOutputGetsALineEveryFewSeconds) {
    Captured err;
    ProgressReport report{.out = err.out, .terminal = false, .frame_s = tick_s};
    // A frame every 10 ms for 32 s.
    for (std::uint64_t frame = 1; frame <= 3200; ++frame)
        progress_update(report, frame, 3200, static_cast<double>(frame) * 0.01);
    progress_finish(report, 3200, 3200, 32.0);
    const std::string all = err.text();
    EXPECT_EQ(count(all, '\n'), 7u) << all;  // at 5, 10, ... 30 s, and the last
    EXPECT_EQ(count(all, '\r'), 0u);
    EXPECT_EQ(all.find('\x1b'), std::string::npos);
    EXPECT_EQ(all.rfind("video  15%  500/3200 frames", 0), 0u) << all;
    EXPECT_NE(all.find("\nvideo  93%  3000/3200 frames"), std::string::npos) << all;
    EXPECT_NE(all.find("\nvideo 100%  3200/3200 frames  1.4x real time  took 0:32\n"), std::string::npos) << all;
}

// A standard error whose reader went away and came back: its first write
// fails as a closed pipe's does, any after it would go through.
struct ReaderGoneOnce {
    int writes = 0;  // asked of it
    std::string taken;
    std::FILE* out = fopencookie(this, "w", {.read = nullptr, .write = write, .seek = nullptr, .close = nullptr});

    static ssize_t write(void* cookie, const char* bytes, std::size_t size) {
        auto& self = *static_cast<ReaderGoneOnce*>(cookie);
        if (self.writes++ == 0) {
            errno = EPIPE;
            return -1;
        }
        self.taken.append(bytes, size);
        return static_cast<ssize_t>(size);
    }
    ReaderGoneOnce() = default;
    ReaderGoneOnce(const ReaderGoneOnce&) = delete;
    ReaderGoneOnce& operator=(const ReaderGoneOnce&) = delete;
    ~ReaderGoneOnce() { std::fclose(out); }
};

TEST(VideoProgressTest, ALineThatCannotBeWrittenEndsTheProgress) {
    for (const bool terminal : {false, true}) {
        ReaderGoneOnce err;
        ProgressReport report{.out = err.out, .terminal = terminal, .frame_s = tick_s};
        for (std::uint64_t frame = 1; frame <= 1000; ++frame)
            progress_update(report, frame, 1000, static_cast<double>(frame) * 0.001);
        progress_finish(report, 1000, 1000, 1.0);
        EXPECT_EQ(err.writes, 1) << "on a terminal: " << terminal;
        EXPECT_EQ(err.taken, "") << "on a terminal: " << terminal;
    }
}

}  // namespace
