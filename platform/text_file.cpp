// Text files for writing, through a 128-byte buffer, with DOS's error
// numbers. A failed operation leaves its error pending; the operations after
// it do nothing until IoCheck has ended the program with the report.
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/console.h"
#include "platform/dos_errors.h"
#include "platform/files.h"
#include "platform/pc/machine.h"
#include "platform/pc/file_faults.h"
#include "platform/program_end.h"

namespace {

constexpr uint16_t kBufferSize = sizeof(TextFile::buffer);
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
// Every write permission bit clear: the file carries DOS's read-only attribute.
constexpr mode_t kAnyWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr mode_t kNewFileMode = 0666;  // before the umask
// How long a create waits for another run that is writing the same file.
constexpr uint32_t kLockWaitMs = 10000;
constexpr uint32_t kLockPollMs = 5;

uint16_t PendingError = 0;
uint32_t BytesWritten = 0;  // by the open file so far, for the injected write faults

// A DOS file call begins: DOS looks for Ctrl-C first, and one that waits
// ends the program there.
void DosCall() {
    pc::Sync();
    CheckBreak();
}

void Fail(int hostErrno, DosFileOp op) {
    PendingError = DosErrorFromErrno(hostErrno, op);
    if (PendingError == 0) PendingError = kDosGeneralFailure;
}

// Writes `count` bytes of `data`, retrying after signals. A write that
// stores nothing without an error is a full disk.
bool HostWrite(int handle, const uint8_t* data, uint32_t count) {
    DosCall();
    uint32_t keep = 0;
    int faultErrno = 0;
    bool fault = pc::TakeTextFileFault(pc::TextFileOp::Write, BytesWritten, count, keep, faultErrno);
    uint32_t toWrite = fault ? keep : count;
    uint32_t done = 0;
    while (done < toWrite) {
        ssize_t n = ::write(handle, data + done, toWrite - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            BytesWritten += done;
            Fail(errno, DosFileOp::Write);
            return false;
        }
        if (n == 0) break;
        done += static_cast<uint32_t>(n);
    }
    BytesWritten += done;
    if (fault) {
        if (faultErrno != 0) Fail(faultErrno, DosFileOp::Write);
        else PendingError = kDosDiskWriteError;
        return false;
    }
    if (done < count) {
        PendingError = kDosDiskWriteError;
        return false;
    }
    return true;
}

bool Flush(TextFile& file) {
    uint16_t used = file.used;
    file.used = 0;
    return used == 0 || HostWrite(file.handle, file.buffer, used);
}

void Put(TextFile& file, uint8_t c) {
    file.buffer[file.used++] = c;
    if (file.used == kBufferSize) Flush(file);
}

// A write to a file that is not open, or after an error still pending.
bool Writable(TextFile& file) {
    if (PendingError != 0) return false;
    if (file.handle < 0) {
        PendingError = kDosFileNotOpen;
        return false;
    }
    return true;
}

// A write past the process's file-size limit is a full disk, reported as
// such, not the end of the program by SIGXFSZ: with the signal ignored the
// write fails with EFBIG.
void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

// A regular file that no other name shares.
bool PlainFileOfItsOwn(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_nlink == 1; }

// Takes the whole file's write lock, waiting up to kLockWaitMs for another
// run to close it (polling, so that Ctrl-C still ends the wait). The lock is
// the process's own (a record lock): one run is one process, and a file it
// left open after a reported failure does not lock out its own next create.
// A file another program keeps locked is access denied; a file system
// without locks is written unlocked.
bool LockForWriting(int handle) {
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;  // from the start, l_len 0: to any end
    for (uint32_t waited = 0;; waited += kLockPollMs) {
        if (::fcntl(handle, F_SETLK, &whole) == 0) return true;
        if (errno == EINTR) continue;
        if (errno == ENOLCK || errno == EINVAL || errno == ENOTSUP) return true;
        if ((errno != EACCES && errno != EAGAIN) || waited >= kLockWaitMs) {
            PendingError = kDosAccessDenied;
            return false;
        }
        struct timespec pause = {0, static_cast<long>(kLockPollMs) * 1000000L};
        ::nanosleep(&pause, nullptr);
        CheckBreak();
    }
}

}  // namespace

void TextCreate(TextFile& file, const CountedString& name) {
    if (PendingError != 0) return;
    if (file.handle >= 0) {
        ::close(file.handle);
        file.handle = -1;
    }
    file.used = 0;
    BytesWritten = 0;
    IgnoreFileSizeSignal();

    DosCall();
    char path[kCountedStringMax + 1];
    for (int i = 0; i < name.length; ++i) path[i] = static_cast<char>(name.chars[i]);
    path[name.length] = '\0';

    uint32_t keep = 0;
    int faultErrno = 0;
    if (pc::TakeTextFileFault(pc::TextFileOp::Create, 0, 0, keep, faultErrno)) {
        Fail(faultErrno, DosFileOp::Create);
        return;
    }
    // A name that is there but is no plain file of its own is refused
    // before it is opened: a FIFO would hold the open until a reader came,
    // a device may act on being opened, and a symbolic link (DOS has none)
    // or a second name of another file would have that file emptied.
    struct stat st;
    if (::lstat(path, &st) == 0) {
        if (!PlainFileOfItsOwn(st)) {
            PendingError = kDosAccessDenied;
            return;
        }
        // DOS refuses to empty a read-only file even for a user whom the
        // host would let write it (root).
        if ((st.st_mode & kAnyWriteBits) == 0) {
            PendingError = kDosAccessDenied;
            return;
        }
    }
    // Opened without emptying it and without waiting: the name may have
    // changed since it was looked at, so what was opened is checked again,
    // then locked, and only then emptied.
    int handle = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, kNewFileMode);
    if (handle < 0) {
        int createErrno = errno;
        // A symbolic link (ELOOP) or a FIFO without a reader (ENXIO) put
        // there since the look.
        if ((createErrno == ELOOP || createErrno == ENXIO) && ::lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
            PendingError = kDosAccessDenied;
            return;
        }
        Fail(createErrno, DosFileOp::Create);
        return;
    }
    if (::fstat(handle, &st) != 0 || !PlainFileOfItsOwn(st)) {
        ::close(handle);
        PendingError = kDosAccessDenied;
        return;
    }
    int flags = ::fcntl(handle, F_GETFL);
    if (flags >= 0) ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK);
    // Another run writing the same file at the same moment holds it until
    // its close; each file on disk is then one run's whole output.
    if (!LockForWriting(handle)) {
        ::close(handle);
        return;
    }
    while (::ftruncate(handle, 0) != 0) {
        if (errno == EINTR) continue;
        int truncateErrno = errno;
        ::close(handle);
        Fail(truncateErrno, DosFileOp::Create);
        return;
    }
    file.handle = handle;
}

void TextWrite(TextFile& file, const CountedString& text) {
    if (!Writable(file)) return;
    for (int i = 0; i < text.length && PendingError == 0; ++i) Put(file, text.chars[i]);
}

void TextWriteLine(TextFile& file, const CountedString& text) {
    TextWrite(file, text);
    TextWriteLine(file);
}

void TextWriteLine(TextFile& file) {
    if (!Writable(file)) return;
    Put(file, kCarriageReturn);
    if (PendingError == 0) Put(file, kLineFeed);
}

void TextClose(TextFile& file) {
    if (!Writable(file)) return;
    bool flushed = Flush(file);
    DosCall();  // the close call
    uint32_t keep = 0;
    int faultErrno = 0;
    int closeErrno = 0;
    if (pc::TakeTextFileFault(pc::TextFileOp::Close, 0, 0, keep, faultErrno)) closeErrno = faultErrno;
    // Linux has closed the handle even when close is interrupted.
    if (::close(file.handle) != 0 && closeErrno == 0 && errno != EINTR) closeErrno = errno;
    file.handle = -1;
    if (flushed && closeErrno != 0) Fail(closeErrno, DosFileOp::Close);
}

void IoCheck(const char* place) {
    if (PendingError == 0) return;
    uint16_t code = PendingError;
    PendingError = 0;
    RunError(static_cast<uint8_t>(code), place);
}
