/*
 * Stores the list of preview files as text lines in a record file that stays open and locked
 * through fd_. keep creates that file at the first non-empty list and later rewrites it in place;
 * the destructor removes it. clearLeftovers tries the same lock on the other records in the
 * folder: where it succeeds, it deletes the listed files whose stamps still match, then the record
 * itself.
 */
#include "web/PreviewRecord.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

namespace {
const QString kPrefix = QStringLiteral("run-");
// A record holds a few lines; anything larger is not one of ours.
constexpr qint64 kMaxRecord = 1 << 20;

// One line per file: device, inode, size, modification time (ns) and the path, hex-encoded.
QByteArray lineOf(const PreviewRecord::Entry& entry) {
    const fileio::FileStamp& s = entry.stamp;
    // Hex keeps spaces and line breaks in a path from being taken for separators: /tmp/a b is
    // stored as 2f746d702f612062, a single field.
    return QByteArray::number(s.device) + ' ' + QByteArray::number(s.inode) + ' ' +
           QByteArray::number(s.size) + ' ' + QByteArray::number(s.modifiedNs) + ' ' +
           fileio::encodeName(entry.path).toHex() + '\n';
}

QList<PreviewRecord::Entry> entriesOf(const QByteArray& bytes) {
    QList<PreviewRecord::Entry> entries;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 5) {
            continue;  // a line cut short by the end of its run
        }
        bool ok[4] = {};
        PreviewRecord::Entry entry;
        entry.stamp.device = fields[0].toULongLong(&ok[0]);
        entry.stamp.inode = fields[1].toULongLong(&ok[1]);
        entry.stamp.size = fields[2].toLongLong(&ok[2]);
        entry.stamp.modifiedNs = fields[3].toLongLong(&ok[3]);
        // The line does not carry this field, so it is set here for the rebuilt stamp to compare
        // equal to one taken from disk.
        entry.stamp.isFile = true;
        entry.path = fileio::decodeName(QByteArray::fromHex(fields[4]));
        // A relative path would be looked up from the current folder of whichever process reads
        // the record, so only absolute ones are accepted.
        if (ok[0] && ok[1] && ok[2] && ok[3] && QDir::isAbsolutePath(entry.path)) {
            entries.append(entry);
        }
    }
    return entries;
}

// A record file of this user's, opened without following a link; -1 if it is not one.
int openRecord(const QString& path) {
    // O_NONBLOCK keeps the open from waiting on a special file that happens to have a record's
    // name; the check below then turns it away.
    const int fd = ::open(fileio::encodeName(path).constData(),
                          O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat st {};
    // Checked on the open descriptor, not on the path, so that the file examined is the one that
    // will be read.
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
                    st.st_size > kMaxRecord)) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

PreviewRecord::PreviewRecord(QString folder) : folder_(std::move(folder)) {}

PreviewRecord::~PreviewRecord() {
    if (fd_ >= 0) {
        // The run ends with no preview file left: its record goes with it.
        if (QFile::exists(QDir(folder_).filePath(ownName_))) {
            // Removed before the descriptor is closed: the lock holds until the name is gone, so
            // no other run can take this record for a leftover.
            QFile::remove(QDir(folder_).filePath(ownName_));
        }
        ::close(fd_);
    }
}

QStringList PreviewRecord::clearLeftovers() {
    QStringList removed;
    if (folder_.isEmpty() || !fileio::ensurePrivateFolder(folder_)) {
        return removed;
    }
    const QStringList names =
        QDir(folder_).entryList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        if (name == ownName_) {
            continue;
        }
        const QString path = QDir(folder_).filePath(name);
        const int fd = openRecord(path);
        if (fd < 0) {
            continue;
        }
        // Locked: its run is alive.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QFile record;
        QByteArray bytes;
        // DontCloseHandle leaves the descriptor, and with it the lock, in place until the record
        // has been deleted.
        if (record.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
            bytes = record.readAll();
        }
        for (const Entry& entry : entriesOf(bytes)) {
            if (fileio::stampOf(entry.path) == entry.stamp &&
                ::unlink(fileio::encodeName(entry.path).constData()) == 0) {
                removed << entry.path;
            }
        }
        ::unlink(fileio::encodeName(path).constData());
        ::close(fd);
    }
    return removed;
}

bool PreviewRecord::openOwn() {
    if (fd_ >= 0) {
        return true;
    }
    if (folder_.isEmpty() || !fileio::ensurePrivateFolder(folder_)) {
        return false;
    }
    // A process number can come round again while an old record is still there, so a random part
    // is added: process 4242 with 0x1f gives run-4242-1f.
    ownName_ = kPrefix + QString::number(::getpid()) + QLatin1Char('-') +
               QString::number(QRandomGenerator::system()->generate(), 16);
    const QByteArray path = fileio::encodeName(QDir(folder_).filePath(ownName_));
    const int fd =
        ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    // Another run may lock the new file between its creation and this call. The record is then
    // given up, and as fd_ stays -1 the next non-empty keep tries again.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    fd_ = fd;
    return true;
}

void PreviewRecord::keep(const QList<Entry>& entries) {
    if (entries.isEmpty() && fd_ < 0) {
        return;
    }
    if (!openOwn()) {
        return;  // without a record the run still works; only a kill would leave files behind
    }
    QByteArray bytes;
    for (const Entry& entry : entries) {
        bytes += lineOf(entry);
    }
    // Rewritten through the same descriptor, since the lock belongs to this open file; a new file
    // put in its place would not be locked.
    if (::ftruncate(fd_, 0) == 0) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            // A write may take only part of the data: if 200 of 300 bytes go out, the next round
            // writes the other 100 at offset 200.
            const ssize_t n = ::pwrite(fd_, bytes.constData() + done, bytes.size() - done, done);
            if (n <= 0) {
                break;
            }
            done += n;
        }
    }
}
