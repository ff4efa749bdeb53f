// A fresh temporary directory as the current directory, the answers empty,
// no file fault armed, and the program's end caught (test::ProgramEnd).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "app/answers.h"
#include "platform/pc/file_faults.h"
#include "platform/program_end.h"
#include "tests/test_machine.h"

namespace test {

// The application file for the answers `a` (a[6] names the file and is not
// in it), line by line.
inline std::string ExpectedApplicationFile(const std::array<std::string, 12>& a) {
    return "                           ..  QVX Application  ..\r\n"
           "                         ..    The Wren Pilotz    ..\r\n"
           "\r\n"
           "\r\n"
           "handel/alias  :  " + a[0] + "\r\n"
           "real.name  :  " + a[1] + "\r\n"
           "affiliations  :  " + a[2] + "\r\n"
           "phone number  :  " + a[3] + "\r\n"
           "board name  :  " + a[4] + "\r\n"
           "phone number  : " + a[5] + "\r\n"
           "email address  :  " + a[7] + "\r\n"
           "what pets?  :  " + a[8] + "\r\n"
           "momma's name  :  " + a[9] + "\r\n"
           "sister's bra size  :  " + a[10] + "\r\n"
           "2nd grade average  :  " + a[11] + "\r\n"
           "QVX application generator coded by quinbrel[QVX] veravevovozu\r\n";
}

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string AsString(const CountedString& s) {
    return std::string(reinterpret_cast<const char*>(s.chars), s.length);
}

inline void SetAnswers(const std::array<std::string, 12>& a) {
    for (int i = 0; i < 12; ++i) Answers[i] = Str(a[i].c_str());
}

class AppFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        PowerOnTestMachine();
        pc::ClearTextFileFaults();
        for (CountedString& a : Answers) a = CountedString{};
        oldDir = std::filesystem::current_path();
        std::string pattern = ::testing::TempDir() + "appfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        pc::ClearTextFileFaults();
        pc::SetExitHandler(nullptr);
        std::filesystem::current_path(oldDir);
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    std::filesystem::path oldDir;
    std::filesystem::path dir;
};

}  // namespace test
