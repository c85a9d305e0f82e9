// Turns the art sources into the stored images, point objects and tile.
//
//   image_pack OUT.cpp SOURCE...
//
// Each source holds one piece (see image_sources.h); the output defines one
// array per piece, sized as the source declares. Any mistake in a source, or
// art that cannot be made to fit its exact size, stops the build.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "image_sources.h"

namespace {

void write_bytes(std::ostringstream& out, const std::string& declaration, const std::vector<std::uint8_t>& bytes) {
    out << "const std::uint8_t " << declaration << " = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char text[8];
        std::snprintf(text, sizeof text, "0x%02X,", bytes[i]);
        out << (i % 16 == 0 ? "\n    " : " ") << text;
    }
    out << "\n};\n\n";
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: image_pack OUT.cpp SOURCE...\n");
        return 2;
    }
    std::string sources;
    for (int i = 2; i < argc; ++i) sources += (i > 2 ? ", " : "") + file_name(argv[i]);
    // Built in memory first, so that a failed source leaves no half file.
    std::ostringstream out;
    out << "// generated from data/images (" << sources << ") by image_pack; do not edit.\n"
        << "#include \"data/art.h\"\n\nnamespace intro {\n\n";
    for (int i = 2; i < argc; ++i) {
        const art::Piece piece = art::read_piece(argv[i]);
        if (piece.kind == "image") {
            int split_runs = 0;
            const std::vector<std::uint8_t> pairs = art::encode_runs(piece.image, split_runs);
            out << "// " << file_name(argv[i]) << ": " << piece.image.bytes.size() << " bytes in "
                << pairs.size() / 2 << " pairs";
            if (split_runs > 0) out << ", " << split_runs << " runs split in two to fill them";
            out << ".\n";
            write_bytes(out, piece.image.name + "[" + std::to_string(pairs.size()) + "]", pairs);
        } else if (piece.kind == "points") {
            std::vector<std::uint8_t> bytes;
            for (const auto& record : piece.points.records) bytes.insert(bytes.end(), record.begin(), record.end());
            out << "// " << file_name(argv[i]) << ": records of radius index, angle, colour.\n";
            write_bytes(out, piece.points.name + "[" + std::to_string(piece.points.records.size()) + " * 3]", bytes);
        } else {
            out << "// " << file_name(argv[i]) << ": 8 rows of 16 attribute bytes.\n";
            write_bytes(out, piece.tile.name + "[" + std::to_string(piece.tile.bytes.size()) + "]", piece.tile.bytes);
        }
    }
    out << "}  // namespace intro\n";
    std::ofstream file(argv[1]);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "image_pack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
