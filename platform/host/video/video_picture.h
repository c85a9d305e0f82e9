// The renderer's 720x400 screen drawn as a frame of the file: scaled to the
// file's size with every half-block pixel a whole block of target pixels,
// and converted to the encoder's pixel format.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"

namespace intro::host {

// One tick's screen as given: palette indices 0-15 or 0x00RRGGBB pixels,
// row by row; neither is a black screen.
struct SourcePicture {
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> pixels;
};

class PictureDrawer {
public:
    // For frames of `codec`'s size and pixel format (RGB or YUV 4:2:0).
    // False, with the fault recorded, when that cannot be set up.
    bool open(const AVCodecContext& codec, EncoderFault& fault);
    // `source` into `frame`, allocated at that size and format.
    void draw(const SourcePicture& source, AVFrame& frame);

private:
    void scale(const SourcePicture& source, AVFrame& target) const;
    void target_indices(const SourcePicture& source, int y, std::uint8_t* row) const;
    void draw_yuv(const SourcePicture& source, AVFrame& frame);

    Owned<SwsContext> converter_;                              // pixels to YUV
    Owned<AVFrame> scaled_;                                    // the RGB picture before converting
    std::vector<int> source_column_, source_row_;              // of each target column and row
    std::vector<std::uint8_t> upper_indices_, lower_indices_;  // two target rows, for 4:2:0 chroma
};

}  // namespace intro::host
