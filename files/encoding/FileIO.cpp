#include "files/encoding/FileIO.h"

#include <limits>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "files/encoding/SystemIO.h"
#include "files/encoding/TextEncoding.h"

namespace fileio {

namespace {
const QString kNotRegular =
    QStringLiteral("通常のファイルではありません(FIFO やデバイスは開けません)。");
const QString kTooLarge = QStringLiteral(
    "ファイルが大きすぎます(%1 MB)。このコンピューターで開けるのは %2 MB までです。");
const QString kNoFolder = QStringLiteral("保存先のフォルダ %1 がありません。");
const QString kReplaced = QStringLiteral(
    "%1 は、開いたときのファイルではありません(別のファイルかリンクに置き換えられています)。"
    "何も書き込んでいません。");
const QString kReadOnly =
    QStringLiteral("%1 は読み取り専用のファイルです。何も書き込んでいません。");
const QString kNotRestored = QStringLiteral(
    "%1\nファイルを元に戻せませんでした(%2)。ファイルは壊れている可能性があります。");
constexpr qint64 kMegabyte = 1 << 20;

FileStamp stampFrom(const struct stat& st) {
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.isFile = S_ISREG(st.st_mode);
    return stamp;
}

// The extended attributes of one open file onto another (user attributes, ACLs): what the
// system lets us copy is copied, the rest is left.
void copyAttributes(int from, int to) {
    const ssize_t size = ::flistxattr(from, nullptr, 0);
    if (size <= 0) {
        return;
    }
    QByteArray names(size, Qt::Uninitialized);
    const ssize_t got = ::flistxattr(from, names.data(), names.size());
    if (got <= 0) {
        return;
    }
    names.truncate(got);
    for (const QByteArray& name : names.split('\0')) {
        if (name.isEmpty()) {
            continue;
        }
        const ssize_t length = ::fgetxattr(from, name.constData(), nullptr, 0);
        if (length < 0) {
            continue;
        }
        QByteArray value(length, Qt::Uninitialized);
        const ssize_t read = ::fgetxattr(from, name.constData(), value.data(), value.size());
        if (read >= 0) {
            ::fsetxattr(to, name.constData(), value.constData(), size_t(read), 0);
        }
    }
}
}  // namespace

QByteArray encodeName(const QString& name) {
    const bool escaped = std::any_of(name.begin(), name.end(), [](QChar c) {
        return c.unicode() >= 0xDC80 && c.unicode() <= 0xDCFF;
    });
    if (!escaped) {
        return QFile::encodeName(name);
    }
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        const bool lone = c >= 0xDC80 && c <= 0xDCFF && (i == 0 || !name[i - 1].isHighSurrogate());
        if (lone) {
            bytes += char(c - 0xDC00);
        } else {
            const qsizetype width = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
            bytes += QStringView(name).sliced(i, width).toUtf8();
            i += width - 1;
        }
    }
    return bytes;
}

QString decodeName(const QByteArray& bytes) {
    return encoding::decodeWith(bytes, "UTF-8");
}

qint64 maxReadSize() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) {
        return qint64(1) << 30;
    }
    return qint64(pages) * pageSize / 4;
}

Reader::~Reader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

bool Reader::open(const QString& path, QString* error, const ReadOptions& options) {
    // Non-blocking, so that opening a FIFO does not wait for a writer; the type is checked on
    // the open descriptor, so nothing can be swapped in between.
    limit_ = options.limit > 0 ? options.limit : maxReadSize();
    fd_ = ::open(encodeName(path).constData(),
                 O_RDONLY | O_NONBLOCK | O_CLOEXEC | (options.followLinks ? 0 : O_NOFOLLOW));
    if (fd_ < 0) {
        *error = systemError(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0) {
        *error = systemError(errno);
    } else if (!S_ISREG(st.st_mode)) {
        *error = kNotRegular;
    } else if (st.st_size > limit_) {
        *error = kTooLarge.arg(st.st_size / kMegabyte).arg(limit_ / kMegabyte);
    } else if (::fcntl(fd_, F_SETFL, O_RDONLY) != 0) {
        *error = systemError(errno);
    } else {
        size_ = st.st_size;
        if (options.stamp) {
            *options.stamp = stampFrom(st);
        }
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    return false;
}

bool Reader::read(QByteArray* bytes, qint64 max, QString* error) {
    // Up to the end, or one byte past the limit, whatever the file's size said: a file of the
    // system's may say 0 and never end.
    if (fd_ < 0 || atEnd_) {
        return fd_ >= 0;
    }
    bytes->reserve(bytes->size() + std::min(max, std::max<qint64>(size_ - done_, 0)));
    char buffer[1 << 16];
    for (qint64 got = 0; got < max;) {
        const ssize_t n = ::read(fd_, buffer, std::min<qint64>(sizeof buffer, max - got));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            *error = systemError(errno);
            return false;
        }
        if (n == 0) {
            atEnd_ = true;
            break;
        }
        bytes->append(buffer, n);
        got += n;
        done_ += n;
        if (done_ > limit_) {
            *error = kTooLarge.arg(done_ / kMegabyte).arg(limit_ / kMegabyte);
            return false;
        }
    }
    return true;
}

bool readAll(const QString& path, QByteArray* bytes, QString* error, const ReadOptions& options) {
    bytes->clear();
    Reader reader;
    if (reader.open(path, error, options) &&
        reader.read(bytes, std::numeric_limits<qint64>::max(), error)) {
        return true;
    }
    bytes->clear();
    return false;
}

bool writePrivateFile(const QString& path, QByteArrayView bytes, QString* error) {
    const QByteArray name = encodeName(path);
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
    syncFolder(QFileInfo(path).absolutePath());  // the rename itself on disk
    return true;
}

QString userFolder(const char* variable, const QString& underHome) {
    const QString folder = qEnvironmentVariable(variable);
    return folder.isEmpty() || QDir::isRelativePath(folder) ? QDir::homePath() + u'/' + underHome
                                                            : folder;
}

bool ensurePrivateFolder(const QString& folder) {
    const QByteArray name = encodeName(folder);
    // The folders that are missing on the way are made private too: the state folder that
    // holds this one is the user's alone, whoever makes it first.
    QStringList missing;
    for (QString at = QFileInfo(folder).absolutePath(); !QFileInfo::exists(at);
         at = QFileInfo(at).absolutePath()) {
        missing.prepend(at);
        if (QFileInfo(at).isRoot()) {
            break;
        }
    }
    for (const QString& step : missing) {
        ::mkdir(encodeName(step).constData(), 0700);
    }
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

FileWriter::FileWriter(const QString& path, const FileStamp* expected) : path_(path) {
    if (expected && expected->size >= 0) {
        expected_ = *expected;
    }
}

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

bool FileWriter::sameFile(const struct stat& st) const {
    return quint64(st.st_dev) == identity_.device && quint64(st.st_ino) == identity_.inode;
}

bool FileWriter::open() {
    const QByteArray name = encodeName(path_);
    struct stat st {};
    existed_ = ::stat(name.constData(), &st) == 0;
    outcome_ = existed_ ? Outcome::Untouched : Outcome::Missing;
    // The file the document was read from, or last written to: another one in its place (a
    // file moved there, a symlink swapped in) is not written over. A file that is simply gone
    // is made again.
    if (existed_ && expected_.size >= 0 &&
        (quint64(st.st_dev) != expected_.device || quint64(st.st_ino) != expected_.inode)) {
        error_ = kReplaced.arg(QDir::toNativeSeparators(path_));
        return false;
    }
    if (existed_ && !S_ISREG(st.st_mode)) {
        error_ = kNotRegular;
        return false;
    }
    // A file its owner marked read-only is not replaced behind the mark (a replacement would
    // need no write permission on it, and the user's own may not stop the superuser), nor is
    // another's that the one saving may not write.
    if (existed_ && (!(st.st_mode & S_IWUSR) ||
                     (st.st_uid != ::geteuid() && ::access(name.constData(), W_OK) != 0))) {
        error_ = kReadOnly.arg(QDir::toNativeSeparators(path_));
        return false;
    }
    // Through a symlink, the file it leads to is the one written (and replaced).
    target_ = path_;
    if (existed_) {
        if (char* real = ::realpath(name.constData(), nullptr)) {
            target_ = decodeName(real);
            std::free(real);
        }
        identity_ = stampFrom(st);
    }
    const QString folder = QFileInfo(target_).absolutePath();
    struct stat inside {};
    if (!existed_ &&
        (::stat(encodeName(folder).constData(), &inside) != 0 || !S_ISDIR(inside.st_mode))) {
        error_ = kNoFolder.arg(QDir::toNativeSeparators(folder));
        return false;
    }
    if (existed_ && st.st_nlink > 1) {
        return openInPlace();  // a new file would leave the other names with the old text
    }
    switch (openReplacement(st)) {
        case Replacement::Open:
            return true;
        case Replacement::InPlace:
            return openInPlace();
        case Replacement::Failed:
            break;
    }
    // No new file can be made in the folder; the file itself may still be writable.
    const int code = errno;
    if (existed_ && ::access(encodeName(target_).constData(), W_OK) == 0) {
        return openInPlace();
    }
    error_ = systemError(existed_ ? errno : code);
    return false;
}

FileWriter::Replacement FileWriter::openReplacement(const struct stat& st) {
    // A short name of its own beside the file: it fits the folder whatever the file's name.
    const QString folder = QFileInfo(target_).absolutePath();
    for (int attempt = 0; attempt < 8 && temp_ < 0; ++attempt) {
        tempPath_ = encodeName(
            folder + QStringLiteral("/.zephalt-%1.tmp")
                         .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        // A replacement of an existing file is private until it has the file's owner and mode;
        // a new file takes the usual mode (0666 less the umask).
        temp_ = ::open(tempPath_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                       existed_ ? 0600 : 0666);
        if (temp_ < 0 && errno != EEXIST) {
            return Replacement::Failed;
        }
    }
    if (temp_ < 0) {
        return Replacement::Failed;
    }
    if (!existed_) {
        return Replacement::Open;
    }
    // The replacement keeps the file's owner, its mode (set after the owner, so that setuid and
    // setgid stay) and its extended attributes (ACLs among them). Where the owner cannot be
    // kept, the file is written in place instead.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
        ::fchown(temp_, st.st_uid, st.st_gid) != 0) {
        dropReplacement();
        return Replacement::InPlace;
    }
    ::fchmod(temp_, st.st_mode & 07777);
    if (const int old =
            ::open(encodeName(target_).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        old >= 0) {
        copyAttributes(old, temp_);
        ::close(old);
    }
    return Replacement::Open;
}

void FileWriter::dropReplacement() {
    if (temp_ >= 0) {
        ::close(temp_);
        ::unlink(tempPath_.constData());
        temp_ = -1;
    }
}

bool FileWriter::openInPlace() {
    // The very file that was looked at: never through a link swapped in meanwhile.
    fd_ = ::open(encodeName(target_).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = systemError(errno);
        return false;
    }
    struct stat st {};
    const bool looked = ::fstat(fd_, &st) == 0;
    if (!looked || !sameFile(st)) {
        error_ = looked ? kReplaced.arg(QDir::toNativeSeparators(path_)) : systemError(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    if (!readFully(fd_, &old_, st.st_size, maxReadSize()) || ::lseek(fd_, 0, SEEK_SET) != 0) {
        error_ = systemError(errno);
    } else if (journal_.begin(fd_, encodeName(target_), old_, &error_)) {
        return true;
    }
    ::close(fd_);
    fd_ = -1;
    old_.clear();
    return false;
}

bool FileWriter::write(QByteArrayView bytes) {
    if (bytes.isEmpty()) {
        return true;
    }
    if (temp_ >= 0) {
        return writeFully(temp_, bytes.data(), bytes.size()) || fail(systemError(errno));
    }
    if (fd_ < 0) {
        return false;
    }
    // Room beyond the old bytes is taken first: a full disk fails here, before this piece
    // changes a byte. (A file system without fallocate is written as it is.)
    const qint64 end = written_ + bytes.size();
    const qint64 from = std::max<qint64>(written_, old_.size());
    if (!journal_.piece(written_, bytes, &error_)) {
        return fail(error_);
    }
    if (end > from && ::fallocate(fd_, 0, from, end - from) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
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
    if (temp_ >= 0) {
        struct stat st {};
        if (::fsync(temp_) != 0 || ::fstat(temp_, &st) != 0) {
            return fail(systemError(errno));
        }
        // What the rename replaces is still the file that was opened.
        struct stat now {};
        if (existed_ && (::lstat(encodeName(target_).constData(), &now) != 0 ||
                         !S_ISREG(now.st_mode) || !sameFile(now))) {
            return fail(kReplaced.arg(QDir::toNativeSeparators(path_)));
        }
        if (::close(temp_) != 0) {
            temp_ = -1;
            ::unlink(tempPath_.constData());
            return fail(systemError(errno));
        }
        temp_ = -1;
        if (::rename(tempPath_.constData(), encodeName(target_).constData()) != 0) {
            const int code = errno;
            ::unlink(tempPath_.constData());
            return fail(systemError(code));
        }
        syncFolder(QFileInfo(target_).absolutePath());
        writtenStamp_ = stampFrom(st);
        outcome_ = Outcome::Written;
        return true;
    }
    if (fd_ < 0) {
        return false;
    }
    // The file is still the one at its path: written through a name that has gone (another file
    // moved over it), the text would not be where the user saved it.
    struct stat now {};
    if (::lstat(encodeName(target_).constData(), &now) != 0 || !sameFile(now)) {
        return fail(kReplaced.arg(QDir::toNativeSeparators(path_)));
    }
    struct stat st {};
    if (!journal_.truncating(written_, &error_)) {
        return fail(error_);
    }
    if (::ftruncate(fd_, written_) != 0 || ::fsync(fd_) != 0 || ::fstat(fd_, &st) != 0) {
        return fail(systemError(errno));
    }
    ::close(fd_);
    fd_ = -1;
    old_.clear();
    journal_.committed();
    writtenStamp_ = stampFrom(st);
    outcome_ = Outcome::Written;
    return true;
}

void FileWriter::cancel() {
    dropReplacement();
    if (fd_ >= 0) {
        restore();
        ::close(fd_);
        fd_ = -1;
        old_.clear();
        // Put back: the journal has nothing more to do. When even that failed, it stays for the
        // next start to try again.
        if (outcome_ != Outcome::Damaged) {
            journal_.drop();
        } else {
            journal_.keep();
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

FileStamp stampOf(const QString& path) {
    struct stat st {};
    if (::lstat(encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return stampFrom(st);
}

bool isOwnRegularFile(const QString& path) {
    struct stat st {};
    return ::lstat(encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) &&
           st.st_uid == ::geteuid();
}

FileStamp stampOfTarget(const QString& path) {
    struct stat st {};
    if (::stat(encodeName(path).constData(), &st) != 0) {
        return {};
    }
    return stampFrom(st);
}

bool createNewFile(const QString& path, QByteArrayView bytes, FileStamp* stamp, QString* error,
                   bool* taken) {
    *taken = false;
    const QByteArray name = encodeName(path);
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
