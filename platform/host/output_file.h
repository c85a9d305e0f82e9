// The files a run writes for the user: --hashes, --screen-at, --wav,
// --opl-capture, --video. Every one of them is an OutputFile, so that they
// all fail the same honest way:
//
//   - create(), before the show: checks the path and makes a temporary file
//     beside it (".NAME.XXXXXX.part", in the same folder). A symbolic link
//     is followed to the file it names, as the shell's `>` follows it, and
//     the temporary file goes beside that one; a dangling link's file is
//     made where it points. An empty name, a folder that is missing or not
//     writable, a path that is a folder, or a path that another output of
//     the run already names is refused with a one-line complaint naming the
//     option and the path; the caller then ends the run with status 2 before
//     the show starts.
//   - write() and write_at() while the show runs: a write that fails marks
//     the file failed at once, an_output_failed() turns true, and the
//     backends end the show as ESC would. Bytes written through stream() (for
//     libraries that take a FILE*) are checked by flush() and commit().
//     A muxer that fills in its index in place or moves what it wrote uses
//     seek() and read_at() as well.
//   - commit(), when all of it is written: flushed, synced and renamed to its
//     own name, so a file under that name is always complete. A failed file,
//     or one discarded or destroyed before commit(), is removed, and a file
//     that was at the path before stays as it was.
//   - A path that is a device or a pipe (/dev/null, /dev/stdout) is written
//     in place: there is nothing to rename, and a failed write still fails.
//   - In a forked copy of the process (the video's rehearsal), the outputs
//     stay the parent's: the copy's exit handler, signal handlers, discard()
//     and commit() leave them alone. The copy ends with _exit(), so that it
//     never flushes their buffers a second time.
//
// A new output, as the video export uses it:
//
//     OutputFile video;
//     std::string complaint;
//     if (!video.create("--video", path, complaint)) refuse(complaint);  // status 2
//     ... video.write(bytes, size) for every packet; an encoder's own error:
//     video.fail("the encoder refused frame 12") ...
//     if (!video.commit(complaint)) report(complaint);                   // non-zero status
//
// Create outputs on the main thread before the show; write them from one
// thread at a time (the timer interrupt's sinks write from the tick thread;
// the video's encoding threads take turns under a lock).
#pragma once
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace intro::host {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // Discards the file unless it was committed.
    ~OutputFile();

    // `option` names the output in complaints ("--wav"). False, with
    // `complaint` set and nothing left on disk, when the path cannot be
    // created.
    bool create(std::string_view option, const std::string& path, std::string& complaint);

    // False once the file has failed; the first failure is the one reported.
    bool write(const void* bytes, std::size_t size);
    // Overwrites bytes already written (a header completed at the end) and
    // goes on writing at the end.
    bool write_at(std::uint64_t offset, const void* bytes, std::size_t size);
    // Moves where the next write() goes; writing then goes on from there.
    // Only where seekable().
    bool seek(std::uint64_t offset);
    // Reads back what was written, from `offset`, bytes still buffered
    // included: the number read, 0 at the end, -1 when it cannot be read
    // (which fails the file).
    std::ptrdiff_t read_at(std::uint64_t offset, void* bytes, std::size_t size);
    // False for a pipe, which is written in place and only forwards.
    bool seekable() const { return seekable_; }
    // For writers that take a FILE*; their errors show at flush() or commit().
    std::FILE* stream() const { return stream_; }
    // Hands what stream() buffered to the file, so that a failure shows now.
    bool flush();
    // A writer that cannot produce its bytes (an encoder's error) says why.
    void fail(const std::string& reason);
    bool failed() const { return !failure_.empty(); }

    // True while the file is the one `descriptor` is open on (an output
    // named /dev/stdout).
    bool is_open_on(int descriptor) const;

    // The path as the user gave it.
    const std::string& path() const { return path_; }
    const std::string& option() const { return option_; }

    // Makes the file whole under its own name. False, with `complaint` set
    // and the file removed, when any of it could not be written.
    bool commit(std::string& complaint);
    // Removes the file; nothing of it stays.
    void discard();

private:
    friend struct OpenOutputs;
    friend void remove_unfinished_outputs();
    // The file opened and recorded among the run's outputs: 0, or the errno.
    int open_in_place();
    int make_temporary(const std::string& pattern, mode_t mode);
    int take_stream(int descriptor);
    bool move_to(off_t offset, int whence);
    void forget();

    std::string option_;
    std::string path_;
    std::string identity_;   // the same file however its path is spelled
    std::string target_;     // what the temporary file is renamed to
    std::string temporary_;  // empty for a device or a pipe, written in place
    std::FILE* stream_ = nullptr;
    std::string failure_;
    pid_t creator_ = 0;  // the process whose file it is; a forked copy leaves it alone
    bool seekable_ = false;
    bool registered_ = false;
    std::atomic<OutputFile*> next_{nullptr};  // the run's open outputs, read by signal handlers
};

// True while an open output has failed: the run can no longer give the user
// what was asked, so the backends end the show.
bool an_output_failed();

// Removes the temporary files of every output not yet committed, and of any
// made after it. Safe in a signal handler, on any thread: a file being made
// meanwhile is waited for and goes too. Run at exit, and on SIGINT, SIGTERM,
// SIGHUP and SIGQUIT by a handler installed before the first output's file
// is made (unless the run was started ignoring that signal); a backend that
// installs its own handlers for them calls it there.
void remove_unfinished_outputs();

}  // namespace intro::host
