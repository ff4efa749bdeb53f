// Build step: the picture's 8x16 code page 437 font, made from Debian's
// console fonts and our own glyphs, written out as a C++ table.
//
//   build_font OUT.cpp OWN_GLYPHS.txt FONT.psf.gz [FONT.psf.gz ...]
//
// Each of the 256 codes takes the glyph of its Unicode character (the
// VGA's code page 437 picture, text::kCp437ToUnicode) from the first font
// whose Unicode table lists it; a code no font has comes from
// OWN_GLYPHS.txt. A code found nowhere stops the build. Code 0 is blank
// on the VGA and is never looked up.
//
// PC Screen Font layouts (both little-endian, glyph rows one byte each for
// an 8-dot-wide font, most significant bit leftmost):
//   PSF1: magic 36 04, mode (bit 0: 512 glyphs, bit 1: Unicode table),
//         glyph height; glyphs; table of 16-bit code points per glyph,
//         FFFE starting a sequence, FFFF ending the glyph's entry.
//   PSF2: magic 72 B5 4A 86, version, header size, flags (bit 0: Unicode
//         table), glyph count, bytes a glyph, height, width; glyphs; table
//         of UTF-8 per glyph, FE starting a sequence, FF ending the entry.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "text/cp437.h"

namespace {

constexpr int kCodes = 256;
constexpr int kGlyphRows = 16;
constexpr int kGlyphColumns = 8;
constexpr uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr uint8_t kPsf1Mode512 = 0x01, kPsf1ModeHasTable = 0x02;
constexpr uint16_t kPsf1Sequence = 0xFFFE, kPsf1End = 0xFFFF;
constexpr uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr uint32_t kPsf2HasTable = 0x01;
constexpr uint8_t kPsf2Sequence = 0xFE, kPsf2End = 0xFF;
constexpr size_t kPsf1Header = 4, kPsf2Header = 32;

using Glyph = std::vector<uint8_t>;  // kGlyphRows bytes

struct Font {
    std::string name;
    std::vector<Glyph> glyphs;
    std::map<char32_t, size_t> glyphOf;  // Unicode character -> glyph
};

bool Fail(const std::string& message) {
    std::fprintf(stderr, "build_font: %s\n", message.c_str());
    return false;
}

bool ReadGzip(const std::string& path, std::vector<uint8_t>& out) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return Fail("cannot open " + path);
    uint8_t chunk[65536];
    int n;
    while ((n = gzread(f, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
    bool ok = n == 0;
    gzclose(f);
    return ok || Fail("cannot read " + path);
}

uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

// One UTF-8 character from `p` (before `end`); 0 when malformed.
char32_t DecodeUtf8(const uint8_t*& p, const uint8_t* end) {
    uint8_t b = *p++;
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    if (extra < 0) return 0;
    char32_t cp = extra == 0 ? b : b & (0x3F >> extra);
    for (int i = 0; i < extra; ++i) {
        if (p >= end || (*p & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (*p++ & 0x3F);
    }
    return cp;
}

bool ParsePsf(const std::string& path, Font& font) {
    std::vector<uint8_t> d;
    if (!ReadGzip(path, d)) return false;
    font.name = path.substr(path.find_last_of('/') + 1);
    size_t count, bytesPerGlyph, height, glyphStart;
    bool psf2 = d.size() >= kPsf2Header && std::memcmp(d.data(), kPsf2Magic, 4) == 0;
    if (psf2) {
        if (!(Le32(&d[12]) & kPsf2HasTable)) return Fail(path + " has no Unicode table");
        glyphStart = Le32(&d[8]);
        count = Le32(&d[16]);
        bytesPerGlyph = Le32(&d[20]);
        height = Le32(&d[24]);
        if (Le32(&d[28]) != kGlyphColumns) return Fail(path + " is not 8 dots wide");
    } else if (d.size() >= kPsf1Header && std::memcmp(d.data(), kPsf1Magic, 2) == 0) {
        if (!(d[2] & kPsf1ModeHasTable)) return Fail(path + " has no Unicode table");
        glyphStart = kPsf1Header;
        count = (d[2] & kPsf1Mode512) ? 512 : 256;
        bytesPerGlyph = height = d[3];
    } else {
        return Fail(path + " is not a PC Screen Font");
    }
    if (height != kGlyphRows) return Fail(path + " is not 16 rows high");
    size_t table = glyphStart + count * bytesPerGlyph;
    if (table > d.size()) return Fail(path + " is cut short");
    for (size_t g = 0; g < count; ++g) {
        const uint8_t* row = &d[glyphStart + g * bytesPerGlyph];
        font.glyphs.emplace_back(row, row + kGlyphRows);
    }
    // Only single characters count; sequences (combining forms) are skipped.
    const uint8_t* p = d.data() + table;
    const uint8_t* end = d.data() + d.size();
    for (size_t g = 0; g < count && p < end; ++g) {
        bool inSequence = false;
        while (p < end) {
            char32_t cp;
            if (psf2) {
                if (*p == kPsf2End) { ++p; break; }
                if (*p == kPsf2Sequence) { ++p; inSequence = true; continue; }
                cp = DecodeUtf8(p, end);
            } else {
                if (p + 1 >= end) { p = end; break; }
                uint16_t v = static_cast<uint16_t>(p[0] | p[1] << 8);
                p += 2;
                if (v == kPsf1End) break;
                if (v == kPsf1Sequence) { inSequence = true; continue; }
                cp = v;
            }
            if (!inSequence && cp != 0) font.glyphOf.emplace(cp, g);
        }
    }
    return true;
}

// Our own glyphs: "0xNN name" and then 16 rows of 8 dots, '#' lit and '.'
// dark. Blank lines and lines starting with ';' are skipped.
bool ParseOwnGlyphs(const std::string& path, std::map<int, Glyph>& own) {
    std::ifstream in(path);
    if (!in) return Fail("cannot open " + path);
    std::string line;
    int lineNo = 0, code = -1;
    Glyph glyph;
    auto where = [&] { return path + ":" + std::to_string(lineNo) + ": "; };
    while (std::getline(in, line)) {
        ++lineNo;
        if (line.empty() || line[0] == ';') continue;
        if (code < 0) {
            unsigned value;
            if (std::sscanf(line.c_str(), "0x%x", &value) != 1 || value >= kCodes)
                return Fail(where() + "expected a code 0x00-0xFF");
            code = static_cast<int>(value);
            glyph.clear();
            continue;
        }
        if (line.size() != kGlyphColumns || line.find_first_not_of("#.") != std::string::npos)
            return Fail(where() + "a glyph row is 8 of '#' and '.'");
        uint8_t bits = 0;
        for (int x = 0; x < kGlyphColumns; ++x)
            if (line[x] == '#') bits |= static_cast<uint8_t>(0x80 >> x);
        glyph.push_back(bits);
        if (glyph.size() == kGlyphRows) {
            if (!own.emplace(code, glyph).second) return Fail(where() + "code drawn twice");
            code = -1;
        }
    }
    return code < 0 || Fail(path + ": the last glyph has fewer than 16 rows");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: build_font OUT.cpp OWN_GLYPHS.txt FONT.psf.gz...\n");
        return 2;
    }
    std::map<int, Glyph> own;
    if (!ParseOwnGlyphs(argv[2], own)) return 1;
    std::vector<Font> fonts(argc - 3);
    for (int i = 3; i < argc; ++i)
        if (!ParsePsf(argv[i], fonts[i - 3])) return 1;

    Glyph table[kCodes];
    std::string origin[kCodes];
    std::map<std::string, int> tally;
    for (int code = 0; code < kCodes; ++code) {
        table[code] = Glyph(kGlyphRows, 0);
        origin[code] = "blank";
        if (code == 0) continue;
        char32_t cp = text::kCp437ToUnicode[code];
        bool found = false;
        for (const Font& f : fonts) {
            auto it = f.glyphOf.find(cp);
            if (it == f.glyphOf.end()) continue;
            table[code] = f.glyphs[it->second];
            origin[code] = f.name;
            found = true;
            break;
        }
        if (!found) {
            auto it = own.find(code);
            if (it == own.end()) {
                char message[80];
                std::snprintf(message, sizeof message, "no glyph for code 0x%02X (U+%04X)", code, unsigned(cp));
                Fail(message);
                return 1;
            }
            table[code] = it->second;
            origin[code] = "own";
        }
        ++tally[origin[code]];
    }

    std::ostringstream out;
    out << "// Generated at build time by frontends/picture/font/build_font.\n"
           "#include \"frontends/picture/font.h\"\n\nnamespace picture {\n\n"
           "const uint8_t kFont[256][16] = {\n";
    for (int code = 0; code < kCodes; ++code) {
        out << "    {";
        for (int r = 0; r < kGlyphRows; ++r) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", table[code][r]);
            out << hex;
        }
        char comment[64];
        std::snprintf(comment, sizeof comment, "},  // 0x%02X ", code);
        out << comment << origin[code] << "\n";
    }
    out << "};\n\n}  // namespace picture\n";
    std::ofstream file(argv[1]);
    file << out.str();
    if (!file.flush()) {
        Fail(std::string("cannot write ") + argv[1]);
        return 1;
    }
    for (const auto& [name, n] : tally) std::printf("build_font: %d glyphs from %s\n", n, name.c_str());
    return 0;
}
