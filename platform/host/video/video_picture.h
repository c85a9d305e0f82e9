// The renderer's 720x400 screen drawn as a frame of the file: scaled to the
// file's size with every half-block pixel a whole block of target pixels,
// and converted to the encoder's pixel format: RGB, or YUV at 4:2:0 or 4:4:4.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/video/encoder_fault.h"
#include "platform/host/video/ffmpeg_handles.h"
#include "platform/pc/vga_text.h"

namespace intro::host {

// A text page as the card shows it at one moment: 4 kB where its picture
// would be 288, so that many of them can wait for VP9's segments.
struct TextScreen {
    std::array<TextCell, text_cells> cells{};
    int cursor_column = 0;
    int cursor_row = 0;
    bool blink_enabled = false;
    VgaPhase phase{};
};

// One tick's screen as given: a text page to render, palette indices 0-15
// or 0x00RRGGBB pixels, row by row; none of them is a black screen.
struct SourcePicture {
    std::optional<TextScreen> screen;
    std::vector<std::uint8_t> indices;
    std::vector<std::uint32_t> pixels;
};

// A frame of `codec`'s size and pixel format; nullptr with the fault
// recorded.
Owned<AVFrame> picture_frame(const AVCodecContext& codec, EncoderFault& fault);

class PictureDrawer {
public:
    // For frames of `codec`'s size and pixel format.
    // False, with the fault recorded, when that cannot be set up.
    bool open(const AVCodecContext& codec, EncoderFault& fault);
    // `picture` into `frame`, allocated at that size and format.
    void draw(const SourcePicture& picture, AVFrame& frame);

private:
    // The source as one of its two forms: palette indices (a text page
    // rendered first) or pixels; neither is black.
    struct Source {
        const std::uint8_t* indices;
        const std::uint32_t* pixels;
    };
    void scale(Source source, AVFrame& target) const;
    void target_indices(Source source, int y, std::uint8_t* row) const;
    void draw_yuv(Source source, AVFrame& frame);
    void draw_palette(Source source, AVFrame& frame) const;

    std::vector<std::uint8_t> rendered_;  // a text page's picture

    Owned<SwsContext> converter_;                              // pixels to YUV
    Owned<AVFrame> scaled_;                                    // the RGB picture before converting
    std::vector<int> source_column_, source_row_;              // of each target column and row
    std::vector<std::uint8_t> upper_indices_, lower_indices_;  // two target rows, for 4:2:0 chroma
    bool full_chroma_ = false;                                 // 4:4:4
    bool palette_ = false;                                     // a clip's 256-colour frames
    std::uint32_t opaque_ = 0;                                 // the alpha of 32-bit pixels
};

}  // namespace intro::host
