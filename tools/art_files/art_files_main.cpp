// Moves a piece of data/ to a text-mode editor's file and back.
//
//   art_files export SOURCE.txt OUT.bin|OUT.xb
//   art_files import SOURCE.txt IN.bin|IN.xb [OUT.txt]
//
// Export writes the page that shows the piece (see art_files.h); import
// redraws the source's grids from the page, keeping its header and comments,
// and writes OUT.txt (by default SOURCE.txt itself). A page that does not fit
// the piece stops it with one line and exit status 1; nothing is written then.
#include <cstdio>
#include <fstream>
#include <string>

#include "art_files.h"
#include "source_text.h"

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (!((command == "export" && argc == 4) || (command == "import" && (argc == 4 || argc == 5)))) {
        std::fprintf(stderr,
                     "usage: art_files export SOURCE.txt OUT.bin|OUT.xb\n"
                     "       art_files import SOURCE.txt IN.bin|IN.xb [OUT.txt]\n");
        return 2;
    }
    const std::string source = argv[2], file = argv[3];
    if (command == "export") {
        art_files::write_page(file, art_files::export_piece(source));
        return 0;
    }
    const std::string text = art_files::import_piece(source, art_files::read_page(file), file);
    const std::string out = argc == 5 ? argv[4] : source;
    // Written beside its name and renamed when whole.
    const std::string part = out + ".part";
    {
        std::ofstream stream(part, std::ios::binary);
        stream << text;
        stream.close();
        if (!stream) {
            source_text::report_about(out);
            std::remove(part.c_str());
            source_text::fail("cannot write the file");
        }
    }
    if (std::rename(part.c_str(), out.c_str()) != 0) {
        source_text::report_about(out);
        std::remove(part.c_str());
        source_text::fail("cannot write the file");
    }
    return 0;
}
