// Turns the picture sources into the stored crunched pictures.
//
//   crunch_pack OUT.cpp SOURCE...
//
// The output defines one array per source, exactly as long as the source
// declares; how each was filled to that size is reported on the build's
// output and in the generated file. Art that does not fit stops the build.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "crunch_sources.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: crunch_pack OUT.cpp SOURCE...\n");
        return 2;
    }
    // Built in memory first, so that a failed source leaves no half file.
    std::ostringstream out;
    out << "// generated from data/pictures by crunch_pack; do not edit.\n"
        << "#include \"data/art.h\"\n\nnamespace intro {\n\n";
    for (int i = 2; i < argc; ++i) {
        const crunch::Picture picture = crunch::read_picture(argv[i]);
        const crunch::Encoding encoding = crunch::encode(picture);
        char note[200];
        std::snprintf(note, sizeof note, "%s: %d lines from row %d, column %d; art %d bytes, %d runs split, %d codes added",
                      picture.source.c_str(), picture.lines, picture.start_row, picture.start_column,
                      encoding.shortest, encoding.split_runs, encoding.extra_codes);
        std::printf("crunch_pack: %s -> %s[%d]\n", note, picture.name.c_str(), picture.bytes);
        out << "// " << note << ".\nconst std::uint8_t " << picture.name << "[" << encoding.bytes.size() << "] = {";
        for (std::size_t b = 0; b < encoding.bytes.size(); ++b) {
            char text[8];
            std::snprintf(text, sizeof text, "0x%02X,", encoding.bytes[b]);
            out << (b % 16 == 0 ? "\n    " : " ") << text;
        }
        out << "\n};\n\n";
    }
    out << "}  // namespace intro\n";
    std::ofstream file(argv[1]);
    file << out.str();
    if (!file) {
        std::fprintf(stderr, "crunch_pack: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
