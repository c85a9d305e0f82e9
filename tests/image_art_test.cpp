// The stored run-length images, point objects and noise tile: what they unpack
// or draw to against their sources in data/images, and the sizes, counts and
// limits that the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>
#include <utility>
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
    std::size_t pairs;
    std::size_t unpacked_bytes;
    std::size_t start;             // first byte written in the destination
    std::size_t destination_size;  // 4800 for the canvas, 8192 for height_map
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
    ASSERT_EQ(c.stored_bytes, 2 * c.pairs);
    std::size_t total = 0;
    for (std::size_t k = 0; k < c.pairs; ++k) {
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
    ASSERT_EQ(piece.image.bytes.size(), c.unpacked_bytes);

    // A sentinel shows any byte written outside the image's own span.
    constexpr std::uint8_t untouched = 0xA5;
    std::array<std::uint8_t, 8192> destination{};
    destination.fill(untouched);
    unpack_runs(c.image, destination.data() + c.start);
    for (std::size_t i = 0; i < c.unpacked_bytes; ++i)
        ASSERT_EQ(destination[c.start + i], piece.image.bytes[i]) << c.file << " byte " << i;
    for (std::size_t i = 0; i < destination.size(); ++i)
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
    std::size_t declared_count;  // the record count the show passes with the object
    std::size_t count;
    int min_radius, max_radius;
    std::map<std::uint8_t, int> colours;
    std::array<std::array<std::uint8_t, 3>, 3> first;
};

// clang-format off
const PointCase point_cases[] = {
    // The leap with the ball: yellow skin, light magenta T-shirt, white shorts,
    // brown hair and ball, black eyes, mouth, seam and shoes.
    {"points_a.txt", points_a, sizeof points_a, points_a_count, 267, 2, 20,
     {{0xEE, 118}, {0xDD, 60}, {0xFF, 14}, {0x66, 54}, {0x00, 21}},
     {{{20, 140, 0x66}, {20, 138, 0x66}, {20, 136, 0x66}}}},
    // The logo: white letters, yellow umlaut dots and sparkle.
    {"points_b.txt", points_b, sizeof points_b, points_b_count, 218, 1, 19,
     {{0xFF, 200}, {0xEE, 18}},
     {{{19, 99, 0xFF}, {18, 99, 0xFF}, {18, 97, 0xEE}}}},
};
// clang-format on

void PrintTo(const PointCase& c, std::ostream* out) { *out << c.file; }

class PointObject : public testing::TestWithParam<PointCase> {};

TEST_P(PointObject, HoldsItsCountsRangesAndFirstRecords) {
    const PointCase& c = GetParam();
    ASSERT_EQ(c.declared_count, c.count);
    ASSERT_EQ(c.stored_bytes, 3 * c.count);
    int low = 255, high = -1;
    std::map<std::uint8_t, int> colours;
    for (std::size_t i = 0; i < c.count; ++i) {
        low = std::min<int>(low, c.records[3 * i]);
        high = std::max<int>(high, c.records[3 * i]);
        ++colours[c.records[3 * i + 2]];
    }
    EXPECT_EQ(low, c.min_radius);
    EXPECT_EQ(high, c.max_radius);
    EXPECT_EQ(colours, c.colours);
    for (std::size_t i = 0; i < c.first.size(); ++i)
        for (std::size_t f = 0; f < 3; ++f)
            EXPECT_EQ(c.records[3 * i + f], c.first[i][f]) << "record " << i << " byte " << f;
}

TEST_P(PointObject, MatchesItsSource) {
    const PointCase& c = GetParam();
    const art::Piece piece = art::read_piece(source(c.file));
    ASSERT_EQ(piece.kind, "points");
    ASSERT_EQ(piece.points.records.size(), c.count);
    for (std::size_t i = 0; i < c.count; ++i)
        for (std::size_t f = 0; f < 3; ++f)
            ASSERT_EQ(c.records[3 * i + f], piece.points.records[i][f]) << "record " << i;
}

INSTANTIATE_TEST_SUITE_P(StoredObjects, PointObject, testing::ValuesIn(point_cases));

// Static that repeats over the screen without showing it, read as the 16 x 16
// half-cell pixels the tile's bytes hold (the tile wraps, so its edges count
// too): blue on black with a few light blue flecks kept apart, no run of
// three lit pixels along a row or a column, every pixel row and column lit
// somewhere, and no shift but a whole tile that maps it onto itself.
TEST(NoisePattern, IsStaticWithoutRunsGapsOrAShorterPeriod) {
    ASSERT_EQ(sizeof noise_pattern, 128u);
    auto pixel = [](int y, int x) {
        const std::uint8_t cell = noise_pattern[((y & 15) / 2) * 16 + (x & 15)];
        return (y & 1) ? cell >> 4 : cell & 15;
    };
    auto lit = [&](int y, int x) { return pixel(y, x) != 0; };
    std::vector<std::pair<int, int>> flecks;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const int p = pixel(y, x);
            EXPECT_TRUE(p == 0 || p == 1 || p == 9) << "pixel " << y << "," << x << " is colour " << p;
            if (p == 9) flecks.emplace_back(y, x);
            if (lit(y, x)) {
                EXPECT_FALSE(lit(y, x + 1) && lit(y, x + 2)) << y << "," << x << " starts a run along the row";
                EXPECT_FALSE(lit(y + 1, x) && lit(y + 2, x)) << y << "," << x << " starts a run down the column";
            }
        }
    EXPECT_GE(flecks.size(), 1u);
    EXPECT_LE(flecks.size(), 4u);
    for (std::size_t i = 0; i < flecks.size(); ++i)
        for (std::size_t j = i + 1; j < flecks.size(); ++j) {
            const int dy = std::abs(flecks[i].first - flecks[j].first),
                      dx = std::abs(flecks[i].second - flecks[j].second);
            EXPECT_GE(std::min(dy, 16 - dy) + std::min(dx, 16 - dx), 8) << "flecks " << i << " and " << j;
        }
    for (int k = 0; k < 16; ++k) {
        int in_row = 0, in_column = 0;
        for (int m = 0; m < 16; ++m) {
            in_row += lit(k, m);
            in_column += lit(m, k);
        }
        EXPECT_GT(in_row, 0) << "pixel row " << k;
        EXPECT_GT(in_column, 0) << "pixel column " << k;
    }
    for (int dy = 0; dy < 16; ++dy)
        for (int dx = 0; dx < 16; ++dx) {
            if (dy == 0 && dx == 0) continue;
            bool same = true;
            for (int y = 0; y < 16 && same; ++y)
                for (int x = 0; x < 16 && same; ++x) same = pixel(y, x) == pixel(y + dy, x + dx);
            EXPECT_FALSE(same) << "the tile repeats after " << dy << " pixel rows and " << dx << " columns";
        }
}

TEST(NoisePattern, MatchesItsSource) {
    const art::Piece piece = art::read_piece(source("noise_pattern.txt"));
    ASSERT_EQ(piece.kind, "tile");
    EXPECT_TRUE(std::equal(piece.tile.bytes.begin(), piece.tile.bytes.end(), noise_pattern, noise_pattern + 128));
}

}  // namespace
}  // namespace intro
