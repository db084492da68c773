#include "files/encoding/FileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace fileio {

namespace {
const QString kNotRegular =
    QStringLiteral("通常のファイルではありません(FIFO やデバイスは開けません)。");
const QString kTooLarge = QStringLiteral(
    "ファイルが大きすぎます(%1 MB)。このコンピューターで開けるのは %2 MB までです。");
const QString kNoFolder = QStringLiteral("保存先のフォルダ %1 がありません。");
const QString kNotRestored = QStringLiteral(
    "%1\nファイルを元に戻せませんでした(%2)。ファイルは壊れている可能性があります。");
constexpr qint64 kMegabyte = 1 << 20;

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

QString systemError(int code) {
    for (const Reason& reason : kReasons) {
        if (reason.code == code) {
            return QString::fromUtf8(reason.text);
        }
    }
    return kOtherReason.arg(QString::fromLocal8Bit(std::strerror(code)));
}

// Qt's text for a failure is the system's (strerror): the same reason in Japanese.
QString fromQt(const QString& text) {
    for (const Reason& reason : kReasons) {
        if (text == QString::fromLocal8Bit(std::strerror(reason.code))) {
            return QString::fromUtf8(reason.text);
        }
    }
    return text.isEmpty() ? text : kOtherReason.arg(text);
}

// Every byte, whatever write() takes at a time; false with errno set on failure.
bool writeFully(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

// Reads until the end; false with errno set on failure.
bool readFully(int fd, QByteArray* out, qint64 expected) {
    out->clear();
    out->reserve(expected);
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
    }
}

}  // namespace

qint64 maxReadSize() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return qint64(1) << 30;
    }
    return qint64(pages) * pageSize / 4;
}

bool readAll(const QString& path, QByteArray* bytes, QString* error, bool followLinks) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on
    // the open descriptor, so nothing can be swapped in between.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat st {};
    bool ok = false;
    if (::fstat(fd, &st) != 0) {
        *error = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = kNotRegular;
    } else if (st.st_size > maxReadSize()) {
        *error = kTooLarge.arg(st.st_size / kMegabyte).arg(maxReadSize() / kMegabyte);
    } else if (::fcntl(fd, F_SETFL, O_RDONLY) != 0 || !readFully(fd, bytes, st.st_size)) {
        *error = systemError(errno);
    } else if (bytes->size() > maxReadSize()) {
        *error = kTooLarge.arg(bytes->size() / kMegabyte).arg(maxReadSize() / kMegabyte);
    } else {
        ok = true;
    }
    ::close(fd);
    if (!ok) {
        bytes->clear();
    }
    return ok;
}

bool writePrivateFile(const QString& path, QByteArrayView bytes, QString* error) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray temporary = name + ".new-" + QByteArray::number(::getpid());
    ::unlink(temporary.constData());
    const int fd =
        ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = systemError(errno);
        return false;
    }
    const bool ok = writeFully(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    const int code = errno;
    if (::close(fd) != 0 || !ok || ::rename(temporary.constData(), name.constData()) != 0) {
        *error = systemError(ok ? errno : code);
        ::unlink(temporary.constData());
        return false;
    }
    // The rename itself on disk.
    const int folder = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return true;
}

FileWriter::FileWriter(const QString& path) : path_(path) {}

FileWriter::~FileWriter() {
    if (outcome_ != Outcome::Written) {
        cancel();
    }
}

bool FileWriter::fail(const QString& reason) {
    error_ = reason;
    cancel();
    return false;
}

bool FileWriter::open() {
    struct stat st {};
    existed_ = ::stat(QFile::encodeName(path_).constData(), &st) == 0;
    outcome_ = existed_ ? Outcome::Untouched : Outcome::Missing;
    const QString folder = QFileInfo(path_).absolutePath();
    if (!existed_ && !QFileInfo(folder).isDir()) {
        error_ = kNoFolder.arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (existed_ && st.st_nlink > 1) {
        return openInPlace();  // a new file would leave the other names with the old text
    }
    atomic_ = std::make_unique<QSaveFile>(path_);
    if (!atomic_->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        error_ = fromQt(atomic_->errorString());
        atomic_.reset();
        // No new file can be made in the folder; the file itself may still be writable.
        if (existed_) {
            if (::access(QFile::encodeName(path_).constData(), W_OK) == 0) {
                return openInPlace();
            }
            error_ = systemError(errno);  // why the file is not writable, in the system's words
        }
        return false;
    }
    if (existed_ && (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(atomic_->handle(), st.st_uid, st.st_gid) != 0) {
        // The replacement would belong to us, not to the file's owner.
        atomic_->cancelWriting();
        atomic_.reset();
        return openInPlace();
    }
    return true;
}

bool FileWriter::openInPlace() {
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = systemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !readFully(fd_, &old_, st.st_size) ||
        ::lseek(fd_, 0, SEEK_SET) != 0) {
        error_ = systemError(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    return true;
}

bool FileWriter::write(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return true;
    }
    if (atomic_) {
        // Unbuffered: what write() reports is what reached the file system.
        const qint64 n = atomic_->write(bytes.data(), bytes.size());
        return n == bytes.size() || fail(fromQt(atomic_->errorString()));
    }
    if (fd_ < 0) {
        return false;
    }
    if (!writeFully(fd_, bytes.data(), bytes.size())) {
        return fail(systemError(errno));
    }
    written_ += bytes.size();
    if (outcome_ == Outcome::Untouched) {
        outcome_ = Outcome::Damaged;  // until it is committed or put back
    }
    return true;
}

bool FileWriter::commit() {
    if (atomic_) {
        if (!atomic_->commit()) {
            error_ = fromQt(atomic_->errorString());
            atomic_.reset();
            return false;
        }
        atomic_.reset();
        outcome_ = Outcome::Written;
        return true;
    }
    if (fd_ < 0) {
        return false;
    }
    if (::ftruncate(fd_, written_) != 0 || ::fsync(fd_) != 0) {
        return fail(systemError(errno));
    }
    ::close(fd_);
    fd_ = -1;
    old_.clear();
    outcome_ = Outcome::Written;
    return true;
}

void FileWriter::cancel() {
    if (atomic_) {
        atomic_->cancelWriting();
        atomic_->commit();  // with the writing cancelled, this only removes the temporary file
        atomic_.reset();
    }
    if (fd_ >= 0) {
        restore();
        ::close(fd_);
        fd_ = -1;
        old_.clear();
    }
}

void FileWriter::restore() {
    if (outcome_ != Outcome::Damaged) {
        return;
    }
    const bool back = ::lseek(fd_, 0, SEEK_SET) == 0 &&
                      writeFully(fd_, old_.constData(), old_.size()) &&
                      ::ftruncate(fd_, old_.size()) == 0 && ::fsync(fd_) == 0;
    if (back) {
        outcome_ = Outcome::Untouched;
    } else {
        error_ = kNotRestored.arg(error_, systemError(errno));
    }
}

bool writeFile(const QString& path, QByteArrayView bytes, QString* error, Outcome* outcome) {
    FileWriter writer(path);
    constexpr qsizetype kChunk = 1 << 20;
    bool ok = writer.open();
    for (qsizetype done = 0; ok && done < bytes.size(); done += kChunk) {
        ok = writer.write(bytes.sliced(done, std::min(kChunk, bytes.size() - done)));
    }
    ok = ok && writer.commit();
    if (!ok) {
        *error = writer.errorString();
    }
    if (outcome) {
        *outcome = writer.outcome();
    }
    return ok;
}

namespace {
FileStamp stampFrom(const struct stat& st) {
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.isFile = S_ISREG(st.st_mode);
    return stamp;
}
}  // namespace

FileStamp stampOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return stampFrom(st);
}

bool createNewFile(const QString& path, QByteArrayView bytes, FileStamp* stamp, QString* error,
                   bool* taken) {
    *taken = false;
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL fails on any existing name, a symlink included, so nothing is followed.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *taken = errno == EEXIST;
        *error = systemError(errno);
        return false;
    }
    struct stat st {};
    const bool ok = writeFully(fd, bytes.data(), bytes.size()) && ::fstat(fd, &st) == 0;
    const int code = errno;
    if (::close(fd) != 0 || !ok) {
        *error = systemError(ok ? errno : code);
        ::unlink(name.constData());
        return false;
    }
    *stamp = stampFrom(st);
    return true;
}

}  // namespace fileio
