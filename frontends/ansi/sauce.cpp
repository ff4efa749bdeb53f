#include "frontends/ansi/sauce.h"

#include <cstring>

#include "text/cp437.h"

namespace ansi {
namespace {

constexpr char kSauceId[] = "SAUCE";
constexpr char kCommentId[] = "COMNT";
constexpr size_t kIdBytes = 5;
// Field offsets in the record.
constexpr size_t kTitle = 7, kTitleBytes = 35;
constexpr size_t kAuthor = 42, kAuthorBytes = 20;
constexpr size_t kGroup = 62, kGroupBytes = 20;
constexpr size_t kDate = 82, kDateBytes = 8;
constexpr size_t kDataType = 94, kFileType = 95, kTInfo1 = 96, kTInfo2 = 98;
constexpr size_t kComments = 104, kTFlags = 105;
// Data types whose TFlags bit 0 is the iCE-colour flag.
constexpr uint8_t kCharacterData = 1, kBinaryTextData = 5;
constexpr uint8_t kIceColourFlag = 0x01;

std::string Field(const uint8_t* record, size_t offset, size_t length) {
    std::string s(reinterpret_cast<const char*>(record + offset), length);
    size_t end = s.find_last_not_of(std::string(" \0", 2));
    s.erase(end == std::string::npos ? 0 : end + 1);
    // A NUL inside a field ends it.
    size_t nul = s.find('\0');
    if (nul != std::string::npos) s.erase(nul);
    return s;
}

uint16_t Word(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

}  // namespace

Sauce ReadSauce(const uint8_t* tail, size_t tailSize, uint64_t fileSize, uint64_t& artEnd) {
    Sauce s;
    artEnd = fileSize;
    if (tailSize > fileSize) tailSize = static_cast<size_t>(fileSize);
    if (tailSize < kSauceBytes) return s;
    const uint8_t* record = tail + tailSize - kSauceBytes;
    if (std::memcmp(record, kSauceId, kIdBytes) != 0) return s;
    s.present = true;
    artEnd = fileSize - kSauceBytes;
    s.title = Field(record, kTitle, kTitleBytes);
    s.author = Field(record, kAuthor, kAuthorBytes);
    s.group = Field(record, kGroup, kGroupBytes);
    s.date = Field(record, kDate, kDateBytes);
    s.dataType = record[kDataType];
    s.fileType = record[kFileType];
    s.width = Word(record + kTInfo1);
    s.height = Word(record + kTInfo2);
    s.iceColours = (s.dataType == kCharacterData || s.dataType == kBinaryTextData) && (record[kTFlags] & kIceColourFlag);
    // The comment block counts only where its id is: a wrong count leaves
    // the bytes before the record to the art.
    const size_t lines = record[kComments];
    const size_t block = kIdBytes + lines * kCommentLineBytes;
    if (lines > 0 && tailSize >= kSauceBytes + block &&
        std::memcmp(record - block, kCommentId, kIdBytes) == 0) {
        s.commentLines = static_cast<int>(lines);
        artEnd -= block;
    }
    return s;
}

std::string Utf8Of(const std::string& cp437) {
    std::string out;
    for (unsigned char c : cp437) {
        char bytes[4];
        out.append(bytes, static_cast<size_t>(text::EncodeUtf8(text::kCp437ToUnicode[c], bytes)));
    }
    return out;
}

}  // namespace ansi
