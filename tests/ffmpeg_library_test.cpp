// FFmpeg's table, loaded by the sonames of the headers it was built against:
// in a process that links the libraries as a player does, every entry is the
// very function the linker bound, from the same five libraries.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/video/ffmpeg_library.h"

namespace {

using namespace intro::host;

TEST(FfmpegLibrary, EachLibrarysFunctionsAreTheOnesTheLinkerBound) {
    std::string reason;
    const FfmpegLibrary* ffmpeg = ffmpeg_library(reason);
    ASSERT_NE(ffmpeg, nullptr) << reason;
    // One function of each library, in the order of ffmpeg_sonames.
    EXPECT_EQ(ffmpeg->av_frame_alloc, &::av_frame_alloc);
    EXPECT_EQ(ffmpeg->swr_init, &::swr_init);
    EXPECT_EQ(ffmpeg->sws_getContext, &::sws_getContext);
    EXPECT_EQ(ffmpeg->avcodec_open2, &::avcodec_open2);
    EXPECT_EQ(ffmpeg->avformat_new_stream, &::avformat_new_stream);
    // Entries next to each other in the table hold their own functions.
    EXPECT_EQ(ffmpeg->av_audio_fifo_read, &::av_audio_fifo_read);
    EXPECT_EQ(ffmpeg->av_audio_fifo_size, &::av_audio_fifo_size);
    EXPECT_EQ(ffmpeg->sws_setColorspaceDetails, &::sws_setColorspaceDetails);
}

}  // namespace
