#include "files/encoding/FileIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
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

bool ensurePrivateFolder(const QString& folder) {
    const QByteArray name = QFile::encodeName(folder);
    QDir().mkpath(QFileInfo(folder).absolutePath());
    ::mkdir(name.constData(), 0700);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    const bool own = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) &&
                     st.st_uid == ::geteuid() &&
                     ((st.st_mode & 0077) == 0 || ::fchmod(fd, 0700) == 0);
    if (fd >= 0) {
        ::close(fd);
    }
    return own;
}

namespace {
QString& journalFolder() {
    static QString folder;
    return folder;
}
constexpr char kJournalMagic[8] = {'Z', 'I', 'N', 'P', 'L', 'C', '0', '1'};
const QString kJournalPrefix = QStringLiteral("inplace-");

// The journal of one in-place write: magic, device, inode, the path's length, the old bytes'
// length, the path, then the file's old bytes. A journal shorter than that was cut short while
// it was written, before the file was touched.
QByteArray journalHeader(const QByteArray& path, const struct stat& st, qint64 oldSize) {
    QByteArray header(kJournalMagic, sizeof kJournalMagic);
    const quint64 numbers[4] = {quint64(st.st_dev), quint64(st.st_ino), quint64(path.size()),
                                quint64(oldSize)};
    header.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    return header + path;
}
}  // namespace

void setInPlaceJournal(const QString& folder) {
    journalFolder() = folder;
}

QStringList recoverInPlaceWrites() {
    QStringList restored;
    const QString folder = journalFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !ensurePrivateFolder(folder)) {
        return restored;
    }
    const QStringList names =
        QDir(folder).entryList({kJournalPrefix + u'*'}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        const QByteArray journal = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = ::open(journal.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        struct stat own {};
        if (fd < 0) {
            continue;
        }
        // Locked: its write is still going on.
        if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || own.st_uid != ::geteuid() ||
            ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray bytes;
        const bool read = readFully(fd, &bytes, own.st_size);
        ::close(fd);
        quint64 numbers[4] = {};
        const qsizetype head = sizeof kJournalMagic + sizeof numbers;
        if (!read || bytes.size() < head || !bytes.startsWith(QByteArray(kJournalMagic, 8))) {
            continue;  // not one of ours: left where it is
        }
        std::memcpy(numbers, bytes.constData() + sizeof kJournalMagic, sizeof numbers);
        if (numbers[2] + numbers[3] != quint64(bytes.size() - head)) {
            // Cut short while it was being written: the file was not touched yet.
            ::unlink(journal.constData());
            continue;
        }
        const QByteArray path = bytes.mid(head, qsizetype(numbers[2]));
        const QByteArray old = bytes.mid(head + qsizetype(numbers[2]));
        // The same file as written then, opened without following a link.
        const int target = ::open(path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (target >= 0 && ::fstat(target, &st) == 0 && quint64(st.st_dev) == numbers[0] &&
            quint64(st.st_ino) == numbers[1] && writeFully(target, old.constData(), old.size()) &&
            ::ftruncate(target, old.size()) == 0 && ::fsync(target) == 0) {
            restored << QFile::decodeName(path);
        }
        if (target >= 0) {
            ::close(target);
        }
        ::unlink(journal.constData());
    }
    return restored;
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
        ::lseek(fd_, 0, SEEK_SET) != 0 || !journal()) {
        error_ = systemError(errno);
        ::close(fd_);
        fd_ = -1;
        old_.clear();
        return false;
    }
    return true;
}

bool FileWriter::journal() {
    const QString folder = journalFolder();
    if (folder.isEmpty()) {
        return true;
    }
    if (!ensurePrivateFolder(folder)) {
        errno = EACCES;
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        return false;
    }
    journalPath_ = QFile::encodeName(QDir(folder).filePath(
        kJournalPrefix + QString::number(::getpid()) + u'-' + QString::number(quintptr(this), 16)));
    ::unlink(journalPath_.constData());
    journal_ = ::open(journalPath_.constData(),
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const QByteArray header =
        journalHeader(QFile::encodeName(QFileInfo(path_).absoluteFilePath()), st, old_.size());
    // Held while the write goes on, so that a later start can tell a live write from a dead one.
    if (journal_ < 0 || ::flock(journal_, LOCK_EX | LOCK_NB) != 0 ||
        !writeFully(journal_, header.constData(), header.size()) ||
        !writeFully(journal_, old_.constData(), old_.size()) || ::fsync(journal_) != 0) {
        const int code = errno;
        dropJournal();
        errno = code;
        return false;
    }
    return true;
}

void FileWriter::dropJournal() {
    if (journal_ >= 0) {
        ::unlink(journalPath_.constData());
        ::close(journal_);
        journal_ = -1;
    }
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
    // Room beyond the old bytes is taken first: a full disk fails here, before this piece
    // changes a byte. (A file system without fallocate is written as it is.)
    const qint64 end = written_ + bytes.size();
    if (end > qint64(old_.size()) &&
        ::fallocate(fd_, 0, std::max<qint64>(written_, old_.size()),
                    end - std::max<qint64>(written_, old_.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS) {
        return fail(systemError(errno));
    }
    // From the first byte tried, the file may differ from what it was: a write that fails half
    // way must still put the old bytes back.
    if (outcome_ == Outcome::Untouched) {
        outcome_ = Outcome::Damaged;  // until it is committed or put back
    }
    if (!writeFully(fd_, bytes.data(), bytes.size())) {
        return fail(systemError(errno));
    }
    written_ = end;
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
    dropJournal();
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
        // Put back, or beyond help: either way the journal has nothing more to do. (When the
        // restore failed, the journal stays for the next start to try again.)
        if (outcome_ != Outcome::Damaged) {
            dropJournal();
        } else if (journal_ >= 0) {
            ::close(journal_);
            journal_ = -1;
        }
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
