// The stored run-length images, point objects and noise tile: what they unpack
// or draw to against their sources in data/images, and the sizes, counts and
// limits that the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "data/art.h"
#include "image_sources.h"
#include "screen/pictures.h"

namespace intro {
namespace {

std::string source(const char* file) { return std::string(IMAGE_SOURCE_DIR) + "/" + file; }

struct ImageCase {
    const char* file;
    const std::uint8_t* image;
    std::size_t stored_bytes;
    int pairs;
    int unpacked_bytes;
    int start;             // first byte written in the destination
    int destination_size;  // 4800 for the canvas, 8192 for height_map
};

const ImageCase image_cases[] = {
    {"scene0_top.txt", runs_scene0_top, sizeof runs_scene0_top, 268, 1502, 160, 4800},
    {"scene0_low.txt", runs_scene0_low, sizeof runs_scene0_low, 360, 1826, 2000, 4800},
    {"scene1.txt", runs_scene1, sizeof runs_scene1, 322, 1975, 0, 4800},
    {"scene3_map.txt", runs_scene3_map, sizeof runs_scene3_map, 686, 4094, 0, 8192},
};

void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.file; }

class RunImage : public testing::TestWithParam<ImageCase> {};

TEST_P(RunImage, EndsWithItsOnlyEndPairAndFitsItsDestination) {
    const ImageCase& c = GetParam();
    ASSERT_EQ(c.stored_bytes, 2u * c.pairs);
    int total = 0;
    for (int k = 0; k < c.pairs; ++k) {
        if (k + 1 < c.pairs) {
            EXPECT_NE(c.image[2 * k], 0xFD) << "end value in pair " << k;
        }
        total += c.image[2 * k + 1];
    }
    EXPECT_EQ(c.image[2 * c.pairs - 2], 0xFD);
    EXPECT_EQ(c.image[2 * c.pairs - 1], 1);
    EXPECT_EQ(total, c.unpacked_bytes);
    EXPECT_LE(c.start + total, c.destination_size);
}

TEST_P(RunImage, UnpacksToItsSourceAndWritesNothingElse) {
    const ImageCase& c = GetParam();
    const art::Piece piece = art::read_piece(source(c.file));
    ASSERT_EQ(piece.kind, "image");
    ASSERT_EQ(piece.image.bytes.size(), static_cast<std::size_t>(c.unpacked_bytes));

    // A sentinel shows any byte written outside the image's own span.
    constexpr std::uint8_t untouched = 0xA5;
    std::array<std::uint8_t, 8192> destination;
    destination.fill(untouched);
    unpack_runs(c.image, destination.data() + c.start);
    for (int i = 0; i < c.unpacked_bytes; ++i)
        ASSERT_EQ(destination[c.start + i], piece.image.bytes[i]) << c.file << " byte " << i;
    for (int i = 0; i < 8192; ++i)
        if (i < c.start || i >= c.start + c.unpacked_bytes) {
            ASSERT_EQ(destination[i], untouched) << "byte " << i;
        }
}

INSTANTIATE_TEST_SUITE_P(StoredImages, RunImage, testing::ValuesIn(image_cases));

TEST(RunImage, SceneZeroTopBeginsWithItsFixedPairs) {
    // One byte 0x00, 24 bytes 0xF0, then 28 bytes 0x00.
    const std::uint8_t first[] = {0xF0, 1, 0x00, 24, 0xF0, 28};
    EXPECT_TRUE(std::equal(std::begin(first), std::end(first), runs_scene0_top));
}

struct PointCase {
    const char* file;
    const std::uint8_t* records;
    std::size_t stored_bytes;
    int declared_count;  // the record count the show passes with the object
    int count;
    int min_radius, max_radius;
    std::map<std::uint8_t, int> colours;
    std::array<std::array<std::uint8_t, 3>, 3> first;
};

const PointCase point_cases[] = {
    // The leap with the ball: yellow skin, light red T-shirt, white shorts,
    // brown hair and ball, black eyes, mouth, seam and shoes.
    {"points_a.txt", points_a, sizeof points_a, points_a_count, 267, 2, 20,
     {{0xEE, 118}, {0xCC, 60}, {0xFF, 14}, {0x66, 54}, {0x00, 21}},
     {{{20, 140, 0x66}, {20, 138, 0x66}, {20, 136, 0x66}}}},
    // The logo: white letters, yellow umlaut dots and sparkle.
    {"points_b.txt", points_b, sizeof points_b, points_b_count, 218, 1, 19,
     {{0xFF, 200}, {0xEE, 18}},
     {{{19, 99, 0xFF}, {18, 99, 0xFF}, {18, 97, 0xEE}}}},
};

void PrintTo(const PointCase& c, std::ostream* out) { *out << c.file; }

class PointObject : public testing::TestWithParam<PointCase> {};

TEST_P(PointObject, HoldsItsCountsRangesAndFirstRecords) {
    const PointCase& c = GetParam();
    ASSERT_EQ(c.declared_count, c.count);
    ASSERT_EQ(c.stored_bytes, 3u * c.count);
    int low = 255, high = -1;
    std::map<std::uint8_t, int> colours;
    for (int i = 0; i < c.count; ++i) {
        low = std::min<int>(low, c.records[3 * i]);
        high = std::max<int>(high, c.records[3 * i]);
        ++colours[c.records[3 * i + 2]];
    }
    EXPECT_EQ(low, c.min_radius);
    EXPECT_EQ(high, c.max_radius);
    EXPECT_EQ(colours, c.colours);
    for (int i = 0; i < 3; ++i)
        for (int f = 0; f < 3; ++f) EXPECT_EQ(c.records[3 * i + f], c.first[i][f]) << "record " << i << " byte " << f;
}

TEST_P(PointObject, MatchesItsSource) {
    const PointCase& c = GetParam();
    const art::Piece piece = art::read_piece(source(c.file));
    ASSERT_EQ(piece.kind, "points");
    ASSERT_EQ(piece.points.records.size(), static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i)
        for (int f = 0; f < 3; ++f) ASSERT_EQ(c.records[3 * i + f], piece.points.records[i][f]) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(StoredObjects, PointObject, testing::ValuesIn(point_cases));

// Blue static that repeats over the screen without showing it: no two blue
// cells side by side or one above the other (the tile wraps, so its edges
// count too), no row or column without blue, and no shift but a whole tile
// that maps it onto itself.
TEST(NoisePattern, IsBlueStaticWithoutClumpsGapsOrAShorterPeriod) {
    ASSERT_EQ(sizeof noise_pattern, 128u);
    auto blue = [](int row, int column) { return noise_pattern[(row & 7) * 16 + (column & 15)] == 0x11; };
    for (int i = 0; i < 128; ++i) EXPECT_TRUE(noise_pattern[i] == 0x11 || noise_pattern[i] == 0x00) << "byte " << i;
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 16; ++column)
            if (blue(row, column)) {
                EXPECT_FALSE(blue(row, column + 1)) << row << "," << column << " and the cell to its right";
                EXPECT_FALSE(blue(row + 1, column)) << row << "," << column << " and the cell below";
            }
    for (int row = 0; row < 8; ++row)
        EXPECT_GT(std::count(noise_pattern + 16 * row, noise_pattern + 16 * row + 16, 0x11), 0) << "row " << row;
    for (int column = 0; column < 16; ++column) {
        int cells = 0;
        for (int row = 0; row < 8; ++row) cells += blue(row, column);
        EXPECT_GT(cells, 0) << "column " << column;
    }
    for (int dy = 0; dy < 8; ++dy)
        for (int dx = 0; dx < 16; ++dx) {
            if (dy == 0 && dx == 0) continue;
            bool same = true;
            for (int row = 0; row < 8 && same; ++row)
                for (int column = 0; column < 16 && same; ++column) same = blue(row, column) == blue(row + dy, column + dx);
            EXPECT_FALSE(same) << "the tile repeats after " << dy << " rows and " << dx << " columns";
        }
}

TEST(NoisePattern, MatchesItsSource) {
    const art::Piece piece = art::read_piece(source("noise_pattern.txt"));
    ASSERT_EQ(piece.kind, "tile");
    EXPECT_TRUE(std::equal(piece.tile.bytes.begin(), piece.tile.bytes.end(), noise_pattern, noise_pattern + 128));
}

}  // namespace
}  // namespace intro
