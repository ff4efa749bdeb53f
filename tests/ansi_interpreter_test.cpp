// The ANSI interpreter against small pieces of art written for each
// behaviour: the cells it leaves, compared row by row as the characters
// and the attribute of each cell.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontends/ansi/ansi_art.h"

namespace {

using ansi::Art;

Art Read(const std::string& bytes) {
    return ansi::ReadArt(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A row's characters, without the blank cells at its end.
std::string RowText(const Art& art, int row) {
    std::string s;
    for (int x = 0; x < ansi::kColumns; ++x) s += static_cast<char>(art.cells[(row * ansi::kColumns + x) * 2]);
    size_t end = s.find_last_not_of(' ');
    return end == std::string::npos ? "" : s.substr(0, end + 1);
}

// A row's attributes as hex pairs split by spaces, up to its last cell of
// another attribute than light grey on black.
std::string RowAttributes(const Art& art, int row) {
    int last = -1;
    for (int x = 0; x < ansi::kColumns; ++x)
        if (art.cells[(row * ansi::kColumns + x) * 2 + 1] != ansi::kDefaultAttribute) last = x;
    std::string s;
    for (int x = 0; x <= last; ++x) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", art.cells[(row * ansi::kColumns + x) * 2 + 1]);
        if (x) s += ' ';
        s += hex;
    }
    return s;
}

struct Row {
    std::string text;
    std::string attributes;  // "" when every cell is light grey on black
};

struct CellCase {
    const char* name;
    std::string input;
    std::vector<Row> rows;  // the art's rows, every one
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class AnsiCells : public testing::TestWithParam<CellCase> {};

TEST_P(AnsiCells, LeaveTheseCells) {
    const CellCase& c = GetParam();
    Art art = Read(c.input);
    ASSERT_EQ(art.cells.size(), static_cast<size_t>(art.rows) * ansi::kRowBytes);
    ASSERT_EQ(art.rows, static_cast<int>(c.rows.size()));
    for (int y = 0; y < art.rows; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(RowText(art, y), c.rows[y].text);
        EXPECT_EQ(RowAttributes(art, y), c.rows[y].attributes);
    }
    EXPECT_FALSE(art.cut);
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

const std::string kEsc = "\x1b[";

// Every SGR attribute: one cell each.
const CellCase kRenditions[] = {
    {"plain_text", "AB", {{"AB", ""}}},
    {"bold", kEsc + "1mA", {{"A", "0F"}}},
    {"blink", kEsc + "5mA", {{"A", "87"}}},
    {"rapid_blink_is_blink", kEsc + "6mA", {{"A", "87"}}},
    {"foregrounds_30_to_37",
     kEsc + "30mA" + kEsc + "31mB" + kEsc + "32mC" + kEsc + "33mD" + kEsc + "34mE" + kEsc + "35mF" + kEsc + "36mG" +
         kEsc + "37mH",
     {{"ABCDEFGH", "00 04 02 06 01 05 03"}}},
    {"backgrounds_40_to_47",
     kEsc + "40mA" + kEsc + "41mB" + kEsc + "42mC" + kEsc + "43mD" + kEsc + "44mE" + kEsc + "45mF" + kEsc + "46mG" +
         kEsc + "47mH",
     {{"ABCDEFGH", "07 47 27 67 17 57 37 77"}}},
    {"several_in_one", kEsc + "1;5;33;44mA", {{"A", "9E"}}},
    {"reset_by_0_and_by_nothing", kEsc + "1;31mA" + kEsc + "0mB" + kEsc + "1;31mC" + kEsc + "mD",
     {{"ABCD", "0C 07 0C"}}},
    {"reverse", kEsc + "34;43m" + kEsc + "7mA", {{"A", "16"}}},
    {"bold_reverse_brightens_the_shown_foreground", kEsc + "1;7mA", {{"A", "78"}}},
    {"concealed", kEsc + "34;42;8mA", {{"A", "22"}}},
    {"each_off", kEsc + "1;5;7;8m" + kEsc + "22;25;27;28mA" + kEsc + "1m" + kEsc + "21mB", {{"AB", ""}}},
    {"default_colours_39_49", kEsc + "31;44m" + kEsc + "39mA" + kEsc + "49mB", {{"AB", "17"}}},
    {"unknown_ones_ignored", kEsc + "4;31;90;100mA", {{"A", "04"}}},
    {"kept_across_lines", kEsc + "32mA\r\nB", {{"A", "02"}, {"B", "02"}}},
};
INSTANTIATE_TEST_SUITE_P(Renditions, AnsiCells, testing::ValuesIn(kRenditions),
                         [](const testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

const CellCase kCursor[] = {
    {"forward", "A" + kEsc + "3CB", {{"A   B", ""}}},
    {"forward_without_count_is_one", "A" + kEsc + "CB" + kEsc + "0CC", {{"A B C", ""}}},
    {"back", "ABCD" + kEsc + "2DX", {{"ABXD", ""}}},
    {"up", "A\r\nB" + kEsc + "AC", {{"AC", ""}, {"B", ""}}},
    {"down_keeps_the_column", "A" + kEsc + "2BB", {{"A", ""}, {"", ""}, {" B", ""}}},
    {"position", kEsc + "3;5HX" + kEsc + "HY", {{"Y", ""}, {"", ""}, {"    X", ""}}},
    {"position_f_and_default_column", "ABC\r\n" + kEsc + "1fX" + kEsc + ";2fZ", {{"XZC", ""}}},
    {"up_stops_at_the_top", "\r\n" + kEsc + "5AX", {{"X", ""}}},
    {"back_stops_at_column_1", "AB" + kEsc + "99DX", {{"XB", ""}}},
    {"forward_stops_at_column_80", kEsc + "200CXY", {{std::string(79, ' ') + "X", ""}, {"Y", ""}}},
    {"down_stops_at_row_25", kEsc + "60000BX", {{"", ""}}},  // overwritten below
    {"position_past_the_screen_stops_at_its_corner", kEsc + "60000;200HX", {}},
    {"wrap_at_column_80", std::string(80, 'a') + "b", {{std::string(80, 'a'), ""}, {"b", ""}}},
    {"wrap_then_new_line_is_a_blank_line", std::string(80, 'a') + "\r\nb", {{std::string(80, 'a'), ""}, {"", ""}, {"b", ""}}},
    {"carriage_return", "ABC\rX", {{"XBC", ""}}},
    {"line_feed_alone_starts_a_line", "AB\nC", {{"AB", ""}, {"C", ""}}},
    {"backspace", "AB\bX", {{"AX", ""}}},
    {"tab_to_column_9", "A\tB\t\tC", {{"A       B               C", ""}}},
    {"bell_draws_nothing", "A\aB", {{"AB", ""}}},
    {"save_and_restore", kEsc + "sABC" + kEsc + "uX", {{"XBC", ""}}},
    {"save_and_restore_another_row", kEsc + "2;3H" + kEsc + "s" + kEsc + "HA" + kEsc + "uB", {{"A", ""}, {"  B", ""}}},
    {"restore_without_save_is_home", "\r\n\r\nAB" + kEsc + "uX", {{"X", ""}, {"", ""}, {"AB", ""}}},
    {"control_codes_are_glyphs", "\x01\x02\x7f\x0c", {{"\x01\x02\x7f\x0c", ""}}},
    {"upper_half_is_cp437", "\xdb\xb0\xc4", {{"\xdb\xb0\xc4", ""}}},
    {"private_modes_ignored", kEsc + "?7hA" + kEsc + "=1;2lB" + kEsc + "?33hC", {{"ABC", ""}}},
    {"unknown_final_ignored", kEsc + "5nA" + kEsc + "1;2;3tB", {{"AB", ""}}},
    {"lone_escape_dropped", "\x1bXA", {{"XA", ""}}},
    {"control_byte_ends_a_sequence_and_shows", kEsc + "3\x01" "A", {{"\x01" "A", ""}}},
    {"escape_inside_a_sequence_starts_another", kEsc + "3\x1b[2CA", {{"  A", ""}}},
};

// Down or a position past the screen: row 25 and column 80 at most.
std::vector<CellCase> CursorCases() {
    std::vector<CellCase> cases(std::begin(kCursor), std::end(kCursor));
    std::vector<Row> screen(ansi::kScreenRows);
    screen.back().text = "X";
    cases[10].rows = screen;
    screen.back().text = std::string(79, ' ') + "X";
    cases[11].rows = screen;
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Cursor, AnsiCells, testing::ValuesIn(CursorCases()),
                         [](const testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

std::vector<Row> ScreenOf(const std::string& attributes) {
    std::vector<std::string> cells(ansi::kColumns, attributes);
    std::string line;
    for (int x = 0; x < ansi::kColumns; ++x) line += (x ? " " : "") + attributes;
    return std::vector<Row>(ansi::kScreenRows, Row{"", line});
}

const CellCase kErase[] = {
    {"line_to_end", "ABCDE" + kEsc + "3D" + kEsc + "K", {{"AB", ""}}},
    {"line_to_end_0", "ABCDE" + kEsc + "3D" + kEsc + "0K", {{"AB", ""}}},
    {"line_from_start", "ABCDE" + kEsc + "3D" + kEsc + "1K", {{"   DE", ""}}},
    {"whole_line", "XY\r\nABCDE" + kEsc + "2KF", {{"XY", ""}, {"     F", ""}}},
    {"line_in_the_current_colour", "ABC" + kEsc + "44m" + kEsc + "2D" + kEsc + "K",
     {{"A", "07" + Repeat(" 17", ansi::kColumns - 1)}}},
    {"display_to_end", "AAA\r\nBBB\r\nCCC" + kEsc + "2;2H" + kEsc + "J", {{"AAA", ""}, {"B", ""}}},
    {"display_from_start", "AAA\r\nBBB\r\nCCC" + kEsc + "2;2H" + kEsc + "1J", {{"", ""}, {"  B", ""}, {"CCC", ""}}},
    {"whole_display_and_home", "ABC\r\nDEF" + kEsc + "2JX", {{"X", ""}}},
    {"display_only_the_screen", Repeat("L\r\n", 30) + "M" + kEsc + "2JX", {}},
    {"unknown_mode_erases_nothing", "ABC" + kEsc + "3J" + kEsc + "3K", {{"ABC", ""}}},
};

std::vector<CellCase> EraseCases() {
    std::vector<CellCase> cases(std::begin(kErase), std::end(kErase));
    // 30 lines and an M: the screen is the last 25 rows (7 to 31); the
    // erase leaves the six above it and X goes to the screen's top.
    std::vector<Row> rows(7, Row{"L", ""});
    rows.back().text = "X";
    cases[8].rows = rows;
    CellCase red{"whole_display_in_red", kEsc + "41m" + kEsc + "2J", ScreenOf("47")};
    cases.push_back(red);
    return cases;
}
INSTANTIATE_TEST_SUITE_P(Erase, AnsiCells, testing::ValuesIn(EraseCases()),
                         [](const testing::TestParamInfo<CellCase>& i) { return std::string(i.param.name); });

// SAUCE records of our own making.
std::string Field(const std::string& s, size_t width) {
    std::string f = s.substr(0, width);
    f.resize(width, ' ');
    return f;
}

std::string SauceRecord(const std::string& title, const std::string& author, const std::string& group,
                        uint8_t dataType, uint16_t width, int comments, uint8_t flags) {
    std::string r = "SAUCE00" + Field(title, 35) + Field(author, 20) + Field(group, 20) + "20261224";
    r += std::string(4, '\0');  // file size: not needed to read it
    r += static_cast<char>(dataType);
    r += static_cast<char>(1);  // ANSi
    r += static_cast<char>(width & 0xFF);
    r += static_cast<char>(width >> 8);
    r += std::string("\x19\0", 2);  // 25 rows
    r += std::string(4, '\0');
    r += static_cast<char>(comments);
    r += static_cast<char>(flags);
    r += Field("IBM VGA", 22);
    return r;
}

std::string CommentBlock(const std::vector<std::string>& lines) {
    std::string b = "COMNT";
    for (const std::string& l : lines) b += Field(l, 64);
    return b;
}

struct SauceCase {
    const char* name;
    std::string input;
    std::vector<Row> rows;
    bool present;
    std::string title, author, group;
    int width, commentLines;
    bool ice;
};

void PrintTo(const SauceCase& c, std::ostream* os) { *os << c.name; }

class AnsiSauce : public testing::TestWithParam<SauceCase> {};

TEST_P(AnsiSauce, IsReadAndNotDrawn) {
    const SauceCase& c = GetParam();
    Art art = Read(c.input);
    ASSERT_EQ(art.rows, static_cast<int>(c.rows.size()));
    for (int y = 0; y < art.rows; ++y) {
        SCOPED_TRACE("row " + std::to_string(y));
        EXPECT_EQ(RowText(art, y), c.rows[y].text);
        EXPECT_EQ(RowAttributes(art, y), c.rows[y].attributes);
    }
    EXPECT_EQ(art.sauce.present, c.present);
    EXPECT_EQ(art.sauce.title, c.title);
    EXPECT_EQ(art.sauce.author, c.author);
    EXPECT_EQ(art.sauce.group, c.group);
    EXPECT_EQ(art.sauce.width, c.width);
    EXPECT_EQ(art.sauce.commentLines, c.commentLines);
    EXPECT_EQ(art.iceColours, c.ice);
}

const std::string kArt = kEsc + "1;34mQVX" + kEsc + "0m\r\nrules";
const std::vector<Row> kArtRows = {{"QVX", "09 09 09"}, {"rules", ""}};

const SauceCase kSauces[] = {
    {"no_sauce", kArt, kArtRows, false, "", "", "", 0, 0, false},
    {"sauce_after_end_of_file", kArt + "\x1a" + SauceRecord("Blue Wren", "Ron Doe", "QVX", 1, 80, 0, 0), kArtRows,
     true, "Blue Wren", "Ron Doe", "QVX", 80, 0, false},
    {"sauce_without_end_of_file_byte", kArt + SauceRecord("Blue Wren", "Ron Doe", "QVX", 1, 80, 0, 0), kArtRows, true,
     "Blue Wren", "Ron Doe", "QVX", 80, 0, false},
    {"comments", kArt + "\x1a" + CommentBlock({"first line", "second"}) +
                     SauceRecord("Blue Wren", "Ron Doe", "QVX", 1, 80, 2, 0),
     kArtRows, true, "Blue Wren", "Ron Doe", "QVX", 80, 2, false},
    {"comments_without_end_of_file_byte",
     kArt + CommentBlock({"first line"}) + SauceRecord("T", "A", "G", 1, 160, 1, 0), kArtRows, true, "T", "A", "G", 160,
     1, false},
    {"comment_count_without_its_block", kArt + SauceRecord("T", "A", "G", 1, 80, 3, 0), kArtRows, true, "T", "A", "G",
     80, 0, false},
    {"ice_colours", kEsc + "5;41mA\x1a" + SauceRecord("Ice", "", "", 1, 80, 0, 1), {{"A", "C7"}}, true, "Ice", "", "", 80,
     0, true},
    {"ice_flag_of_binary_text", std::string("A\x1a") + SauceRecord("", "", "", 5, 80, 0, 1), {{"A", ""}}, true, "", "",
     "", 80, 0, true},
    {"flags_of_other_data_ignored", std::string("A\x1a") + SauceRecord("", "", "", 2, 80, 0, 1), {{"A", ""}}, true, "",
     "", "", 80, 0, false},
    {"nul_padded_fields", std::string("A\x1a") + SauceRecord(std::string("Wren\0\0\0", 7), "Ron", "", 1, 80, 0, 0),
     {{"A", ""}}, true, "Wren", "Ron", "", 80, 0, false},
    {"end_of_file_ends_the_art", "AB\x1a" "CD\r\nEF", {{"AB", ""}}, false, "", "", "", 0, 0, false},
    {"end_of_file_inside_a_sequence", kEsc + "3\x1a" "X", {{"", ""}}, false, "", "", "", 0, 0, false},
    {"a_short_sauce_is_text", "SAUCE00", {{"SAUCE00", ""}}, false, "", "", "", 0, 0, false},
    {"empty_file", "", {{"", ""}}, false, "", "", "", 0, 0, false},
};
INSTANTIATE_TEST_SUITE_P(Sauce, AnsiSauce, testing::ValuesIn(kSauces),
                         [](const testing::TestParamInfo<SauceCase>& i) { return std::string(i.param.name); });

// What no art holds: shown as far as the bounds go.
TEST(AnsiBounds, TenThousandParametersCountTheFirstSixteen) {
    // Sixteen 1s (bold), then a foreground that comes too late to count.
    Art art = Read(kEsc + Repeat("1;", 10000) + "31mA");
    EXPECT_EQ(RowText(art, 0), "A");
    EXPECT_EQ(RowAttributes(art, 0), "0F");
}

TEST(AnsiBounds, HugeNumbersSaturate) {
    // X in column 80 wraps the cursor to the next line; up, and far back.
    Art art = Read(kEsc + std::string(5000, '9') + "CX" + kEsc + "A" + kEsc + "99999999999999999999DY");
    EXPECT_EQ(art.rows, 1);
    EXPECT_EQ(RowText(art, 0), "Y" + std::string(78, ' ') + "X");
}

TEST(AnsiBounds, RowsStopAtTheMost) {
    Art art = Read(Repeat("row\r\n", ansi::kMaxRows + 500));
    EXPECT_EQ(art.rows, ansi::kMaxRows);
    EXPECT_TRUE(art.cut);
    EXPECT_EQ(RowText(art, ansi::kMaxRows - 1), "row");
}

TEST(AnsiBounds, EndlessLineFeedsStopWhenNothingCanBeDrawn) {
    Art art = Read("top" + std::string(3 * ansi::kMaxRows, '\n') + "X");
    EXPECT_EQ(art.rows, 1);
    EXPECT_EQ(RowText(art, 0), "top");
    EXPECT_TRUE(art.cut);
}

TEST(AnsiBounds, BytesPastTheMostAreNotRead) {
    std::string input = "A" + Repeat(kEsc + "s", static_cast<int>(ansi::kMaxArtBytes / 3)) + "B";
    Art art = Read(input);
    EXPECT_EQ(RowText(art, 0), "A");
    EXPECT_TRUE(art.cut);
}

TEST(AnsiBounds, ALongFileEndedEarlyIsWhole) {
    Art art = Read("A\x1a" + std::string(ansi::kMaxArtBytes + 10, 'x'));
    EXPECT_EQ(RowText(art, 0), "A");
    EXPECT_FALSE(art.cut);
}

TEST(AnsiBounds, ArtPastTheHeadGivenIsCut) {
    const std::string text = "AB\r\nCD";
    Art art = ansi::ReadArtParts(reinterpret_cast<const uint8_t*>(text.data()), 3, nullptr, 0, text.size());
    EXPECT_EQ(art.rows, 1);
    EXPECT_EQ(RowText(art, 0), "AB");
    EXPECT_TRUE(art.cut);
}

TEST(AnsiBounds, SauceOfALongFileIsStillRead) {
    std::string input = std::string(ansi::kMaxArtBytes + 10, '\x1a') + SauceRecord("Long", "", "", 1, 80, 0, 1);
    Art art = Read(input);
    EXPECT_TRUE(art.sauce.present);
    EXPECT_EQ(art.sauce.title, "Long");
    EXPECT_TRUE(art.iceColours);
}

}  // namespace
