#include "platform/host/video/video_picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "platform/host/video/encoder.h"
#include "platform/pc/vga_palette.h"

namespace intro::host {

namespace {

// A row's or a column's place as an index: they are counted in ints, as
// FFmpeg's frames count them.
constexpr std::size_t at(int place) { return static_cast<std::size_t>(place); }

// The text colours as 0x00RRGGBB.
constexpr std::array<std::uint32_t, 16> palette_pixels = [] {
    std::array<std::uint32_t, 16> pixels{};
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] =
            std::uint32_t{vga_palette[i].red} << 16 | std::uint32_t{vga_palette[i].green} << 8 | vga_palette[i].blue;
    return pixels;
}();

// The text colours in BT.709 at limited range, as the YUV files are tagged.
struct Yuv {
    std::uint8_t y, cb, cr;
};

constexpr std::array<Yuv, 16> palette_yuv = [] {
    constexpr double red_weight = 0.2126, blue_weight = 0.0722;
    // NOLINTNEXTLINE(bugprone-incorrect-roundings): std::lround is not constexpr; every value is 16 to 240
    const auto rounded = [](double value) { return static_cast<std::uint8_t>(value + 0.5); };
    std::array<Yuv, 16> colours{};
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const double r = vga_palette[i].red / 255.0, g = vga_palette[i].green / 255.0, b = vga_palette[i].blue / 255.0;
        const double luma = red_weight * r + (1 - red_weight - blue_weight) * g + blue_weight * b;
        colours[i] = {rounded(16 + 219 * luma), rounded(128 + 224 * (b - luma) / (2 * (1 - blue_weight))),
                      rounded(128 + 224 * (r - luma) / (2 * (1 - red_weight)))};
    }
    return colours;
}();

// The source row of each target row. A text row's 16 lines become
// 24 x scale rows; the line where the half blocks meet (7) is put on the
// even row nearest its place, so that 4:2:0 chroma, which pairs rows, never
// mixes an upper and a lower pixel. Within each half, nearest lines.
std::vector<int> target_rows_source(int height) {
    const int text_row_height = height / (video_source_height / video_text_row_lines);
    const int split = 2 * static_cast<int>(std::lround(static_cast<double>(text_row_height) * video_half_block_line /
                                                       video_text_row_lines / 2));
    const int lower_lines = video_text_row_lines - video_half_block_line;
    std::vector<int> rows(static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const int text_row = y / text_row_height, within = y % text_row_height;
        const int line = within < split
                             ? within * video_half_block_line / split
                             : video_half_block_line + (within - split) * lower_lines / (text_row_height - split);
        rows[at(y)] = text_row * video_text_row_lines + line;
    }
    return rows;
}

}  // namespace

Owned<AVFrame> picture_frame(const AVCodecContext& codec, EncoderFault& fault) {
    Owned<AVFrame> frame(ffmpeg().av_frame_alloc());
    if (!frame) {
        fault.record("allocating a frame", AVERROR(ENOMEM));
        return nullptr;
    }
    frame->format = codec.pix_fmt;
    frame->width = codec.width;
    frame->height = codec.height;
    const int allocated = ffmpeg().av_frame_get_buffer(frame.get(), 0);
    if (allocated < 0) {
        fault.record("allocating a frame", allocated);
        return nullptr;
    }
    return frame;
}

bool PictureDrawer::open(const AVCodecContext& codec, EncoderFault& fault) {
    source_column_.resize(static_cast<std::size_t>(codec.width));
    for (int x = 0; x < codec.width; ++x) source_column_[at(x)] = x * video_source_width / codec.width;
    source_row_ = target_rows_source(codec.height);
    // WebP's pixels are opaque; the others' top byte is ignored.
    opaque_ = codec.pix_fmt == AV_PIX_FMT_RGB32 ? 0xFF000000u : 0;
    palette_ = codec.pix_fmt == AV_PIX_FMT_PAL8;
    if (codec.pix_fmt != AV_PIX_FMT_YUV420P && codec.pix_fmt != AV_PIX_FMT_YUV444P) return true;
    full_chroma_ = codec.pix_fmt == AV_PIX_FMT_YUV444P;
    upper_indices_.resize(static_cast<std::size_t>(codec.width));
    lower_indices_.resize(static_cast<std::size_t>(codec.width));

    // YUV from pixels: scaled as RGB, then converted at the target's
    // size. (swscale's own point scaling cannot move the half-block line
    // to an even row, and its palette input converts through BT.601
    // whatever the target's matrix.) Palette indices go straight to YUV.
    scaled_.reset(ffmpeg().av_frame_alloc());
    if (!scaled_) return fault.record("allocating a frame", AVERROR(ENOMEM));
    scaled_->format = AV_PIX_FMT_0RGB32;
    scaled_->width = codec.width;
    scaled_->height = codec.height;
    const int allocated = ffmpeg().av_frame_get_buffer(scaled_.get(), 0);
    if (allocated < 0) return fault.record("allocating a frame", allocated);
    converter_.reset(ffmpeg().sws_getContext(codec.width, codec.height, AV_PIX_FMT_0RGB32, codec.width, codec.height,
                                             codec.pix_fmt, SWS_POINT, nullptr, nullptr, nullptr));
    if (!converter_) return fault.record("setting up the colour conversion", AVERROR(EINVAL));
    const int* coefficients = ffmpeg().sws_getCoefficients(SWS_CS_ITU709);
    ffmpeg().sws_setColorspaceDetails(converter_.get(), coefficients, 1, coefficients, 0, 0, 1 << 16, 1 << 16);
    return true;
}

void PictureDrawer::draw(const SourcePicture& picture, AVFrame& frame) {
    Source source{picture.indices.empty() ? nullptr : picture.indices.data(),
                  picture.pixels.empty() ? nullptr : picture.pixels.data()};
    if (picture.screen) {
        const TextScreen& screen = *picture.screen;
        rendered_.resize(std::size_t{vga_width} * vga_height);
        render_vga_indices({screen.cells.data(), screen.cursor_column, screen.cursor_row, screen.blink_enabled},
                           screen.phase, rendered_.data(), vga_width);
        source.indices = rendered_.data();
    }
    if (palette_) {
        draw_palette(source, frame);
    } else if (converter_ && !source.pixels) {
        draw_yuv(source, frame);
    } else if (converter_) {
        scale(source, *scaled_);
        ffmpeg().sws_scale(converter_.get(), scaled_->data, scaled_->linesize, 0, scaled_->height, frame.data,
                           frame.linesize);
    } else {
        scale(source, frame);
    }
}

// Nearest-neighbour scaling into 0x00RRGGBB pixels: every source pixel
// becomes a whole block of target pixels, with no blend of two colours
// at any edge. No source: black.
void PictureDrawer::scale(Source source, AVFrame& target) const {
    for (int y = 0; y < target.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(target.data[0] + y * target.linesize[0]);
        const std::size_t source_start = static_cast<std::size_t>(source_row_[at(y)]) * video_source_width;
        if (y > 0 && source_row_[at(y)] == source_row_[at(y - 1)]) {
            std::memcpy(row, row - target.linesize[0] / 4, static_cast<std::size_t>(target.width) * 4);
        } else if (source.pixels) {
            const std::uint32_t* from = source.pixels + source_start;
            for (int x = 0; x < target.width; ++x) row[x] = opaque_ | from[source_column_[at(x)]];
        } else if (source.indices) {
            const std::uint8_t* from = source.indices + source_start;
            for (int x = 0; x < target.width; ++x) row[x] = opaque_ | palette_pixels[from[source_column_[at(x)]] & 15];
        } else {
            std::fill_n(row, target.width, opaque_);
        }
    }
}

// Target row y as palette indices, each the nearest source pixel. No
// source: black.
void PictureDrawer::target_indices(Source source, int y, std::uint8_t* row) const {
    const auto width = source_column_.size();
    if (!source.indices) {
        std::fill_n(row, width, std::uint8_t{0});
        return;
    }
    const std::uint8_t* from = source.indices + static_cast<std::size_t>(source_row_[at(y)]) * video_source_width;
    for (std::size_t x = 0; x < width; ++x) row[x] = from[source_column_[x]] & 15;
}

// A clip's palette is the text colours, every one opaque (GIF's encoder
// takes a clear entry for the pixels a frame leaves as they were): the
// picture needs no other colour and no dithering. Pixels given as such are
// not palette colours; a clip is made of text pages.
void PictureDrawer::draw_palette(Source source, AVFrame& frame) const {
    auto* palette = reinterpret_cast<std::uint32_t*>(frame.data[1]);
    for (int i = 0; i < AVPALETTE_COUNT; ++i)
        palette[i] = 0xFF000000u | (at(i) < palette_pixels.size() ? palette_pixels[at(i)] : 0);
    for (int y = 0; y < frame.height; ++y) target_indices(source, y, frame.data[0] + y * frame.linesize[0]);
}

// Palette indices straight to YUV. At 4:2:0 each chroma sample is the mean
// of its four pixels: where a half-block picture is concerned all four are
// one colour, since every block edge lies on an even row and column. At
// 4:4:4 every pixel keeps its own.
void PictureDrawer::draw_yuv(Source source, AVFrame& frame) {
    for (int y = 0; y < frame.height; y += 2) {
        target_indices(source, y, upper_indices_.data());
        target_indices(source, y + 1, lower_indices_.data());
        std::uint8_t* luma_upper = frame.data[0] + y * frame.linesize[0];
        std::uint8_t* luma_lower = luma_upper + frame.linesize[0];
        for (int x = 0; x < frame.width; ++x) {
            luma_upper[x] = palette_yuv[upper_indices_[at(x)]].y;
            luma_lower[x] = palette_yuv[lower_indices_[at(x)]].y;
        }
        if (full_chroma_) {
            for (int row = 0; row < 2; ++row) {
                const std::uint8_t* indices = row == 0 ? upper_indices_.data() : lower_indices_.data();
                std::uint8_t* cb = frame.data[1] + (y + row) * frame.linesize[1];
                std::uint8_t* cr = frame.data[2] + (y + row) * frame.linesize[2];
                for (int x = 0; x < frame.width; ++x) {
                    cb[x] = palette_yuv[indices[x]].cb;
                    cr[x] = palette_yuv[indices[x]].cr;
                }
            }
            continue;
        }
        std::uint8_t* cb = frame.data[1] + y / 2 * frame.linesize[1];
        std::uint8_t* cr = frame.data[2] + y / 2 * frame.linesize[2];
        for (int x = 0; x < frame.width; x += 2) {
            const Yuv& a = palette_yuv[upper_indices_[at(x)]];
            const Yuv& b = palette_yuv[upper_indices_[at(x + 1)]];
            const Yuv& c = palette_yuv[lower_indices_[at(x)]];
            const Yuv& d = palette_yuv[lower_indices_[at(x + 1)]];
            cb[x / 2] = static_cast<std::uint8_t>((a.cb + b.cb + c.cb + d.cb + 2) / 4);
            cr[x / 2] = static_cast<std::uint8_t>((a.cr + b.cr + c.cr + d.cr + 2) / 4);
        }
    }
}

}  // namespace intro::host
