/*
 * Turns errno codes into messages and moves whole buffers through file descriptors, retrying calls
 * that a signal interrupts. The read and write loops return false on failure and leave the cause
 * in errno, so it must be read before another call changes it.
 */
#include "files/encoding/SystemIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/encoding/FileIO.h"

namespace fileio {

namespace {
// The common causes in Japanese; the system's own text for the rest.
struct Reason {
    int code;
    const char* text;
};
constexpr Reason kReasons[] = {
    {EACCES, "アクセスが許可されていません。"},
    {EPERM, "この操作は許可されていません。"},
    {ENOSPC, "ディスクに空きがありません。"},
    {EDQUOT, "ディスクの使用量が上限に達しています。"},
    {ENOENT, "ファイルまたはフォルダが見つかりません。"},
    {ENOTDIR, "パスの途中にフォルダではないものがあります。"},
    {EISDIR, "フォルダです。"},
    {EROFS, "読み取り専用のファイルシステムです。"},
    {EFBIG, "ファイルが大きすぎます。"},
    {ENAMETOOLONG, "ファイル名が長すぎます。"},
    {EEXIST, "同じ名前のファイルがすでにあります。"},
    {EIO, "読み書きの途中でエラーが起きました。"},
    {EMFILE, "開いているファイルが多すぎます。"},
    {ENFILE, "開いているファイルが多すぎます。"},
};
const QString kOtherReason = QStringLiteral("システムのエラーです(%1)。");
}  // namespace

QString systemError(int code) {
    for (const Reason& reason : kReasons) {
        if (reason.code == code) {
            return QString::fromUtf8(reason.text);
        }
    }
    return kOtherReason.arg(QString::fromLocal8Bit(std::strerror(code)));
}

bool writeFully(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A write that takes zero bytes sets no errno, so without this the caller could
                // report a stale code.
                errno = ENOSPC;
            }
            return false;
        }
        // After a short write the rest follows: 30 of 100 bytes taken leaves 70, from data + 30.
        data += n;
        size -= n;
    }
    return true;
}

bool readFully(int fd, QByteArray* out, qint64 expected, qint64 limit) {
    out->clear();
    // Capped at limit so that a huge expected size is not allocated up front.
    out->reserve(std::min(expected, limit));
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        out->append(buffer, n);
        // Checked after the append, so out can exceed limit by up to 65536 bytes.
        if (out->size() > limit) {
            return true;  // the caller sees it is too large
        }
    }
}

void syncFolder(const QString& folder) {
    // A folder that cannot be opened is skipped without telling the caller.
    const int fd = ::open(encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace fileio
