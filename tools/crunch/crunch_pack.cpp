// Turns the picture sources into the stored crunched pictures.
//
//   crunch_pack OUT.h OUT.cpp SOURCE...
//
// OUT.h declares every picture with its start offset and exact length, as
// the source gives them; OUT.cpp holds the bytes, with a note on how each was
// filled to its size. Art that does not fit stops the build.
#include <cstdio>
#include <set>
#include <string>

#include "crunch_sources.h"
#include "source_text.h"

namespace {

// Where the build puts OUT.h for the code that includes it.
constexpr const char* header_name = "data/pictures.h";

std::string hex_offset(int offset) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%03X", offset);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: crunch_pack OUT.h OUT.cpp SOURCE...\n");
        return 2;
    }
    std::string header, bytes;
    std::set<std::string> names;
    for (int i = 3; i < argc; ++i) {
        const crunch::Picture picture = crunch::read_picture(argv[i]);
        if (!names.insert(picture.name).second) {
            source_text::at_line(0);
            source_text::fail(picture.name + " is stored twice");
        }
        const crunch::Encoding encoding = crunch::encode(picture);
        const std::string size = std::to_string(picture.bytes);
        const std::string data = picture.name + "_bytes";
        header += "// " + picture.source + ": " + std::to_string(picture.lines) + " lines from row " +
                  std::to_string(picture.start_row) + ", column " + std::to_string(picture.start_column) + ".\n" +
                  "extern const std::uint8_t " + data + "[" + size + "];\n" + "inline constexpr CrunchedPicture " +
                  picture.name + "{" + data + ", " + hex_offset(crunch::start_offset(picture)) + ", " + size + "};\n\n";
        bytes += "// " + picture.source + ": art " + std::to_string(encoding.shortest) + " bytes, " +
                 std::to_string(encoding.split_runs) + " runs split, " + std::to_string(encoding.extra_codes) +
                 " codes added.\n";
        source_text::write_array(bytes, "const std::uint8_t " + data + "[" + size + "]", encoding.bytes,
                                 {picture.bytes});
        bytes += "\n";
    }
    const std::string origin = "data/pictures by crunch_pack";
    source_text::write_generated(argv[1], origin,
                                 "// The crunched text-mode pictures in the order they are stored, each with\n"
                                 "// its bytes, the text-memory offset of its first cell and its exact length.\n"
                                 "#pragma once\n#include <cstdint>\n\n#include \"screen/pictures.h\"\n",
                                 header);
    source_text::write_generated(argv[2], origin, "#include \"" + std::string(header_name) + "\"\n", bytes);
    return 0;
}
