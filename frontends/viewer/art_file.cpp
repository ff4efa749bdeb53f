#include "frontends/viewer/art_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frontends/ansi/art_picture.h"
#include "cli/command_line.h"
#include "frontends/picture/picture.h"
#include "frontends/picture/png_file.h"

namespace viewer {
namespace {

constexpr int kFailed = 1;

bool ReadAt(int fd, uint64_t offset, std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool LoadArtFile(const std::string& path, ansi::Art& art, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = cli::CannotOpen(path, errno);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        error = cli::CannotOpen(path, S_ISDIR(st.st_mode) ? EISDIR : errno);
        close(fd);
        return false;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(size, ansi::kMaxArtBytes)));
    std::vector<uint8_t> tail(static_cast<size_t>(std::min<uint64_t>(size, ansi::kSauceTailBytes)));
    bool read = ReadAt(fd, 0, head) && ReadAt(fd, size - tail.size(), tail);
    int readError = errno;
    close(fd);
    if (!read) {
        error = cli::CannotOpen(path, readError ? readError : EIO);
        return false;
    }
    art = ansi::ReadArtParts(head.data(), head.size(), tail.data(), tail.size(), size);
    return true;
}

int WriteArtPicture(const std::string& path, double seconds, const std::string& png) {
    ansi::Art art;
    std::string error;
    if (!LoadArtFile(path, art, error)) {
        std::fprintf(stderr, "qvxapp: %s\n", error.c_str());
        return kFailed;
    }
    const uint64_t frame = seconds > 0 ? static_cast<uint64_t>(std::floor(seconds * pc::kFrameHz)) : 0;
    const bool blinkHidden = pc::BlinkPhaseHides(frame);
    std::vector<uint8_t> rgba(static_cast<size_t>(art.rows) * ansi::kPictureBytesPerRow);
    ansi::DrawArtRows(art, 0, art.rows, rgba.data(), blinkHidden);
    if (!picture::WritePng(png, rgba.data(), ansi::kPictureWidth, art.rows * ansi::kDotRowsPerRow, error)) {
        std::fprintf(stderr, "qvxapp: %s\n", error.c_str());
        return kFailed;
    }
    return 0;
}

}  // namespace viewer
