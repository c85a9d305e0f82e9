// The files a run writes: a file under its own name is always whole, a
// failed or abandoned one leaves nothing, and a path that cannot be created
// is refused before anything is written.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/host/output_file.h"
#include "test_paths.h"

namespace intro::host {
namespace {

namespace fs = std::filesystem;

// A folder of its own for each test.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');  // a parameter's number
        folder = testing::temp_path(name);
        fs::remove_all(folder);
        fs::create_directory(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string in_folder(const std::string& name) const { return folder + "/" + name; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
    static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    std::string folder;
    std::string complaint;
};

TEST_F(OutputFileTest, TheFileTakesItsNameOnlyWhenCommitted) {
    OutputFile file;
    ASSERT_TRUE(file.create("--wav", in_folder("song.wav"), complaint)) << complaint;
    ASSERT_TRUE(file.write("abc", 3));
    const std::vector<std::string> while_written = entries();
    ASSERT_EQ(while_written.size(), 1u);
    // Hidden, beside it, and named as unfinished.
    EXPECT_TRUE(while_written[0].starts_with(".song.wav.")) << while_written[0];
    EXPECT_TRUE(while_written[0].ends_with(".part")) << while_written[0];
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"});
    EXPECT_EQ(contents(in_folder("song.wav")), "abc");
}

TEST_F(OutputFileTest, AnAbandonedFileLeavesTheOneBeforeAsItWas) {
    put(in_folder("song.wav"), "old");
    {
        OutputFile file;
        ASSERT_TRUE(file.create("--wav", in_folder("song.wav"), complaint)) << complaint;
        file.write("new song", 8);
    }
    EXPECT_EQ(entries(), std::vector<std::string>{"song.wav"});
    EXPECT_EQ(contents(in_folder("song.wav")), "old");
}

TEST_F(OutputFileTest, WriteAtCompletesAHeaderAndWritingGoesOnAtTheEnd) {
    OutputFile file;
    ASSERT_TRUE(file.create("--wav", in_folder("song.wav"), complaint)) << complaint;
    file.write("....data", 8);
    ASSERT_TRUE(file.write_at(0, "RIFF", 4));
    file.write("more", 4);
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_EQ(contents(in_folder("song.wav")), "RIFFdatamore");
}

// As a muxer moves its index to the front: it reads back what it wrote,
// the bytes still buffered among them, and writes over it from a place.
TEST_F(OutputFileTest, AWriterReadsBackAndWritesOnFromAPlace) {
    OutputFile file;
    ASSERT_TRUE(file.create("--video", in_folder("show.mp4"), complaint)) << complaint;
    EXPECT_TRUE(file.seekable());
    ASSERT_TRUE(file.write("0123456789", 10));
    char read[8] = {};
    EXPECT_EQ(file.read_at(2, read, 4), 4);
    EXPECT_EQ(std::string(read, 4), "2345");
    EXPECT_EQ(file.read_at(8, read, 4), 2);
    EXPECT_EQ(std::string(read, 2), "89");
    EXPECT_EQ(file.read_at(10, read, 4), 0);
    // Writing goes on from the place sought, over what was there.
    ASSERT_TRUE(file.seek(1));
    ASSERT_TRUE(file.write("ab", 2));
    ASSERT_TRUE(file.write("c", 1));
    EXPECT_EQ(file.read_at(0, read, 5), 5);
    EXPECT_EQ(std::string(read, 5), "0abc4");
    ASSERT_TRUE(file.seek(10));
    ASSERT_TRUE(file.write("X", 1));
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_EQ(contents(in_folder("show.mp4")), "0abc456789X");
}

// The video's rehearsal: a copy of the process that plays the run on its
// own, while the outputs are open and their buffers hold bytes.
TEST_F(OutputFileTest, AForkedCopyLeavesTheFileToTheProcessThatMadeIt) {
    OutputFile file;
    ASSERT_TRUE(file.create("--wav", in_folder("song.wav"), complaint)) << complaint;
    ASSERT_TRUE(file.write("abc", 3));
    const std::vector<std::string> before = entries();
    const pid_t copy = ::fork();
    if (copy == 0) {
        // Everything that would remove, rename or flush the file, then the
        // signal the cleanup handler takes.
        remove_unfinished_outputs();
        std::string said;
        const bool committed = file.commit(said);
        file.discard();
        if (committed || said != "--wav: '" + in_folder("song.wav") + "' belongs to the process that created it")
            ::_exit(1);
        ::raise(SIGTERM);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(copy, &status, 0), copy);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(entries(), before);
    ASSERT_TRUE(file.write("def", 3));
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_EQ(contents(in_folder("song.wav")), "abcdef");
}

TEST_F(OutputFileTest, ANewFileGetsTheUmasksModeAndAReplacedOneKeepsItsOwn) {
    const mode_t mask = ::umask(022);
    put(in_folder("private.txt"), "old");
    fs::permissions(in_folder("private.txt"), fs::perms::owner_read | fs::perms::owner_write);
    for (const char* name : {"new.txt", "private.txt"}) {
        OutputFile file;
        ASSERT_TRUE(file.create("--hashes", in_folder(name), complaint)) << complaint;
        ASSERT_TRUE(file.commit(complaint)) << complaint;
    }
    ::umask(mask);
    struct stat status {};
    ASSERT_EQ(::stat(in_folder("new.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u);
    ASSERT_EQ(::stat(in_folder("private.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(OutputFileTest, ThroughASymbolicLinkTheFileItNamesIsReplaced) {
    put(in_folder("real.txt"), "old");
    fs::create_symlink("real.txt", in_folder("link.txt"));
    OutputFile file;
    ASSERT_TRUE(file.create("--hashes", in_folder("link.txt"), complaint)) << complaint;
    file.write("new", 3);
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_TRUE(fs::is_symlink(in_folder("link.txt")));
    EXPECT_EQ(contents(in_folder("real.txt")), "new");
}

struct DanglingLink {
    const char* points_to;  // from link.txt, in the test's folder; {DIR} is the folder
    const char* made;       // the file the output becomes, in the test's folder
};

class ThroughADanglingLink : public OutputFileTest, public ::testing::WithParamInterface<DanglingLink> {};

// As `>` does: the link stays, and the file is made where it points, its
// temporary file beside it so that the rename lands there.
TEST_P(ThroughADanglingLink, TheFileIsMadeWhereItPoints) {
    fs::create_directory(in_folder("sub"));
    std::string points_to = GetParam().points_to;
    if (points_to.starts_with("{DIR}")) points_to.replace(0, 5, folder);
    fs::create_symlink(points_to, in_folder("link.txt"));
    fs::create_symlink("deeper.txt", in_folder("sub/second.txt"));
    const fs::path made = in_folder(GetParam().made);
    OutputFile file;
    ASSERT_TRUE(file.create("--hashes", in_folder("link.txt"), complaint)) << complaint;
    file.write("new", 3);
    std::vector<std::string> beside;
    for (const auto& entry : fs::directory_iterator(made.parent_path()))
        if (entry.path().extension() == ".part") beside.push_back(entry.path().filename().string());
    ASSERT_EQ(beside.size(), 1u);
    EXPECT_TRUE(beside[0].starts_with("." + made.filename().string() + ".")) << beside[0];
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_TRUE(fs::is_symlink(in_folder("link.txt")));
    EXPECT_EQ(fs::read_symlink(in_folder("link.txt")), points_to);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(made)));
    EXPECT_EQ(contents(made), "new");
}

INSTANTIATE_TEST_SUITE_P(Links, ThroughADanglingLink,
                         ::testing::Values(DanglingLink{"real.txt", "real.txt"},
                                           DanglingLink{"sub/real.txt", "sub/real.txt"},
                                           DanglingLink{"{DIR}/sub/real.txt", "sub/real.txt"},
                                           DanglingLink{"./sub/../sub/real.txt", "sub/real.txt"},
                                           // link.txt -> sub/second.txt -> deeper.txt, beside it
                                           DanglingLink{"sub/second.txt", "sub/deeper.txt"}));

TEST_F(OutputFileTest, ADanglingLinkAndTheNameItPointsToAreOneFile) {
    fs::create_symlink("real.txt", in_folder("link.txt"));
    OutputFile hashes, wav;
    ASSERT_TRUE(hashes.create("--hashes", in_folder("real.txt"), complaint)) << complaint;
    EXPECT_FALSE(wav.create("--wav", in_folder("link.txt"), complaint));
    EXPECT_EQ(complaint, "--wav: '" + in_folder("link.txt") + "' is also the file of --hashes");
}

struct UnfollowedLink {
    const char* points_to;  // from link.txt
    const char* error;
};

class LinkNotFollowed : public OutputFileTest, public ::testing::WithParamInterface<UnfollowedLink> {};

TEST_P(LinkNotFollowed, IsRefusedAndStaysAsItWas) {
    fs::create_symlink(GetParam().points_to, in_folder("link.txt"));
    OutputFile file;
    EXPECT_FALSE(file.create("--wav", in_folder("link.txt"), complaint));
    EXPECT_EQ(complaint, "--wav: cannot create '" + in_folder("link.txt") + "': " + GetParam().error);
    EXPECT_EQ(entries(), std::vector<std::string>{"link.txt"});
    EXPECT_EQ(fs::read_symlink(in_folder("link.txt")), GetParam().points_to);
}

INSTANTIATE_TEST_SUITE_P(Links, LinkNotFollowed,
                         ::testing::Values(UnfollowedLink{"missing/real.txt", "No such file or directory"},
                                           UnfollowedLink{"link.txt", "Too many levels of symbolic links"},
                                           UnfollowedLink{"missing/", "Is a directory"}));

// In a folder that everyone may write and only owners may delete from
// (/tmp), a link planted by another user would have the program write a
// file of the user's choosing: it is not followed, as the kernel does not.
TEST_F(OutputFileTest, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    const std::string shared = in_folder("shared");
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    const std::string link = shared + "/a.wav";
    fs::create_symlink(in_folder("target.wav"), link);
    constexpr uid_t someone_else = 65534;
    if (::geteuid() == someone_else || ::lchown(link.c_str(), someone_else, someone_else) != 0)
        GTEST_SKIP() << "cannot give the link to another user here (needs root)";
    OutputFile file;
    EXPECT_FALSE(file.create("--wav", link, complaint));
    EXPECT_EQ(complaint, "--wav: cannot create '" + link + "': Permission denied");
    EXPECT_FALSE(fs::exists(fs::symlink_status(in_folder("target.wav"))));
    // The user's own link there is followed.
    ASSERT_EQ(::lchown(link.c_str(), ::geteuid(), ::getegid()), 0);
    EXPECT_TRUE(file.create("--wav", link, complaint)) << complaint;
}

struct Unwritable {
    const char* name;  // inside the test's folder
    const char* error;
};

class UnwritablePath : public OutputFileTest, public ::testing::WithParamInterface<Unwritable> {};

TEST_P(UnwritablePath, IsRefusedWithOneLineNamingItAndNothingIsLeft) {
    put(in_folder("plain.txt"), "");
    fs::create_directory(in_folder("sub"));
    const std::string path = in_folder(GetParam().name);
    OutputFile file;
    EXPECT_FALSE(file.create("--wav", path, complaint));
    EXPECT_EQ(complaint, "--wav: cannot create '" + path + "': " + GetParam().error);
    EXPECT_EQ(entries(), (std::vector<std::string>{"plain.txt", "sub"}));
    EXPECT_FALSE(file.write("x", 1));
}

INSTANTIATE_TEST_SUITE_P(Paths, UnwritablePath,
                         ::testing::Values(Unwritable{"missing/song.wav", "No such file or directory"},
                                           Unwritable{"sub", "Is a directory"}, Unwritable{"sub/", "Is a directory"},
                                           Unwritable{"plain.txt/song.wav", "Not a directory"}));

TEST_F(OutputFileTest, TwoOutputsMayNotNameOneFileHoweverItIsSpelled) {
    put(in_folder("old.txt"), "");
    fs::create_symlink("old.txt", in_folder("link.txt"));
    OutputFile wav, capture, hashes, again;
    ASSERT_TRUE(wav.create("--wav", in_folder("a.wav"), complaint)) << complaint;
    ASSERT_TRUE(hashes.create("--hashes", in_folder("old.txt"), complaint)) << complaint;
    EXPECT_FALSE(capture.create("--opl-capture", folder + "/./a.wav", complaint));
    EXPECT_EQ(complaint, "--opl-capture: '" + folder + "/./a.wav' is also the file of --wav");
    EXPECT_FALSE(capture.create("--opl-capture", in_folder("link.txt"), complaint));
    EXPECT_EQ(complaint, "--opl-capture: '" + in_folder("link.txt") + "' is also the file of --hashes");
    // Once the first is done with, the name is free again.
    ASSERT_TRUE(wav.commit(complaint)) << complaint;
    EXPECT_TRUE(again.create("--opl-capture", in_folder("a.wav"), complaint)) << complaint;
}

TEST(OutputDevice, IsWrittenInPlaceAndStaysADevice) {
    OutputFile file;
    std::string complaint;
    ASSERT_TRUE(file.create("--hashes", "/dev/null", complaint)) << complaint;
    EXPECT_TRUE(file.write("abc", 3));
    EXPECT_TRUE(file.commit(complaint)) << complaint;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

TEST_F(OutputFileTest, APipeIsWrittenInPlaceAndOnlyForwards) {
    const std::string pipe = in_folder("pipe.mkv");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OutputFile file;
    ASSERT_TRUE(file.create("--video", pipe, complaint)) << complaint;
    EXPECT_FALSE(file.seekable());
    ASSERT_TRUE(file.write("abc", 3));
    ASSERT_TRUE(file.commit(complaint)) << complaint;
    char read[4] = {};
    EXPECT_EQ(::read(reader, read, sizeof read), 3);
    ::close(reader);
    EXPECT_EQ(std::string(read, 3), "abc");
    EXPECT_EQ(entries(), std::vector<std::string>{"pipe.mkv"});
}

TEST(OutputDevice, AFailedWriteMarksTheRunFailedUntilTheFileIsDoneWith) {
    OutputFile file;
    std::string complaint;
    ASSERT_TRUE(file.create("--wav", "/dev/full", complaint)) << complaint;
    EXPECT_FALSE(an_output_failed());
    // More than the stream buffers: the device refuses it at once.
    const std::string block(1 << 16, 'x');
    EXPECT_FALSE(file.write(block.data(), block.size()));
    EXPECT_TRUE(an_output_failed());
    EXPECT_FALSE(file.write("x", 1));
    EXPECT_FALSE(file.commit(complaint));
    EXPECT_EQ(complaint, "--wav: cannot write '/dev/full': No space left on device");
    EXPECT_FALSE(an_output_failed());
}

TEST(OutputDevice, AWriteHeldInTheBufferFailsAtCommit) {
    OutputFile file;
    std::string complaint;
    ASSERT_TRUE(file.create("--hashes", "/dev/full", complaint)) << complaint;
    EXPECT_TRUE(file.write("abc", 3));
    EXPECT_FALSE(file.commit(complaint));
    EXPECT_EQ(complaint, "--hashes: cannot write '/dev/full': No space left on device");
}

TEST(OutputEncoder, AnEncodersErrorIsTheFilesFailure) {
    const std::string path = testing::temp_path("encoded.png");
    OutputFile file;
    std::string complaint;
    ASSERT_TRUE(file.create("--screen-at 5", path, complaint)) << complaint;
    file.fail("libpng could not write the PNG");
    EXPECT_TRUE(an_output_failed());
    EXPECT_FALSE(file.commit(complaint));
    EXPECT_EQ(complaint, "--screen-at 5: cannot write '" + path + "': libpng could not write the PNG");
    EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace intro::host
