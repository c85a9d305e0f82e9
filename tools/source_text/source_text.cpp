#include "source_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <sstream>

namespace source_text {
namespace {

std::string source_name;
int line_number = 0;

constexpr std::size_t bytes_per_line = 16;
constexpr std::size_t widest_list_on_one_line = 20;  // bytes

bool is_blank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) ++i;
        const std::size_t begin = i;
        while (i < line.size() && !is_blank(line[i])) ++i;
        if (i > begin) words.push_back(line.substr(begin, i - begin));
    }
    return words;
}

std::string hex_text(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::size_t elements(const std::vector<int>& shape, std::size_t from) {
    return std::accumulate(shape.begin() + static_cast<std::ptrdiff_t>(from), shape.end(), std::size_t{1},
                           [](std::size_t product, int n) { return product * static_cast<std::size_t>(n); });
}

// The list of shape[level] elements at `bytes`, on one line.
void write_line_list(std::string& out, const std::uint8_t* bytes, const std::vector<int>& shape, std::size_t level) {
    const std::size_t size = elements(shape, level + 1), count = static_cast<std::size_t>(shape[level]);
    out += "{";
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) out += ", ";
        if (level + 1 == shape.size()) out += hex_text(bytes[i]);
        else write_line_list(out, bytes + i * size, shape, level + 1);
    }
    out += "}";
}

// The list of shape[level] elements at `bytes`, one line per short sublist,
// or lines of 16 bytes.
void write_list(std::string& out, const std::uint8_t* bytes, const std::vector<int>& shape, std::size_t level,
                const std::string& indent) {
    if (elements(shape, level) <= widest_list_on_one_line) {
        write_line_list(out, bytes, shape, level);
        return;
    }
    const std::string inner = indent + "    ";
    const std::size_t size = elements(shape, level + 1), count = static_cast<std::size_t>(shape[level]);
    out += "{\n";
    for (std::size_t i = 0; i < count; ++i) {
        if (level + 1 == shape.size()) {
            out += i % bytes_per_line == 0 ? inner : " ";
            out += hex_text(bytes[i]) + ",";
            if (i % bytes_per_line == bytes_per_line - 1 || i + 1 == count) out += "\n";
        } else {
            out += inner;
            write_list(out, bytes + i * size, shape, level + 1, inner);
            out += ",\n";
        }
    }
    out += indent + "}";
}

}  // namespace

std::vector<Item> read_items(const std::string& path) {
    report_about(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read the file");
    return items_of_text(std::string(std::istreambuf_iterator<char>(in), {}), path);
}

std::vector<Item> items_of_text(const std::string& text, const std::string& name) {
    report_about(name);
    std::istringstream in(text);
    std::vector<Item> items;
    bool in_grid = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() >= 2 && line.front() == '|' && line.back() == '|') {
            if (!in_grid) items.push_back({number, {}, {}});
            items.back().grid.push_back(line.substr(1, line.size() - 2));
            in_grid = true;
            continue;
        }
        in_grid = false;
        std::vector<std::string> words = words_of(line);
        if (words.empty() || words[0][0] == '#') continue;
        items.push_back({number, std::move(words), {}});
    }
    return items;
}

void report_about(const std::string& name) {
    source_name = name;
    line_number = 0;
}

void at_line(int line) { line_number = line; }

void fail(const std::string& message) {
    if (line_number > 0) std::fprintf(stderr, "%s:%d: %s\n", source_name.c_str(), line_number, message.c_str());
    else std::fprintf(stderr, "%s: %s\n", source_name.c_str(), message.c_str());
    std::exit(1);
}

void expect_arguments(const Item& item, std::size_t count) {
    if (item.words.size() != count + 1)
        fail("'" + item.words[0] + "' takes " + std::to_string(count) + (count == 1 ? " argument" : " arguments"));
}

int to_int(const std::string& text) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') fail("not a number: '" + text + "'");
    return static_cast<int>(value);
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::uint8_t hex_byte(const std::string& text) {
    if (text.size() != 2 || hex_digit(text[0]) < 0 || hex_digit(text[1]) < 0)
        fail("expected two hex digits, got '" + text + "'");
    return static_cast<std::uint8_t>(hex_digit(text[0]) * 16 + hex_digit(text[1]));
}

void write_array(std::string& out, const std::string& declaration, const std::vector<std::uint8_t>& bytes,
                 const std::vector<int>& shape) {
    if (shape.empty() || elements(shape, 0) != bytes.size()) {
        std::fprintf(stderr, "%s: %zu bytes do not fill the shape of '%s'\n", source_name.c_str(), bytes.size(),
                     declaration.c_str());
        std::exit(1);
    }
    out += declaration + " = ";
    write_list(out, bytes.data(), shape, 0, "");
    out += ";\n";
}

void write_generated(const std::string& path, const std::string& origin, const std::string& preamble,
                     const std::string& body) {
    const std::string text = "// Generated from " + origin + "; do not edit.\n" + preamble + "\nnamespace intro {\n\n" +
                             body + "}  // namespace intro\n";
    {
        std::ifstream existing(path, std::ios::binary);
        const std::string held((std::istreambuf_iterator<char>(existing)), std::istreambuf_iterator<char>());
        if (existing && held == text) return;
    }
    std::ofstream file(path, std::ios::binary);
    file << text;
    file.close();
    if (!file) {
        std::fprintf(stderr, "%s: cannot write the file\n", path.c_str());
        std::exit(1);
    }
}

}  // namespace source_text
