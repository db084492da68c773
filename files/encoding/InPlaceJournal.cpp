#include "files/encoding/InPlaceJournal.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "files/encoding/FileIO.h"
#include "files/encoding/SystemIO.h"

namespace fileio {

namespace {
const QString kJournalFailed = QStringLiteral(
    "保存前の内容を控えるフォルダ %1 に書き込めません(%2)。ファイルには何も書き込んでいません。");

QString& journalFolder() {
    static QString folder;
    return folder;
}

constexpr char kMagic[8] = {'Z', 'I', 'N', 'P', 'L', 'C', '0', '2'};
const QByteArray kFirstMagic("ZINPLC01");
const QString kJournalPrefix = QStringLiteral("inplace-");
const QString kCopyPrefix = QStringLiteral("kept-");
// Pages as the system writes them: a write cut short by a signal stops at a page's end, and a
// power cut keeps or loses whole blocks.
constexpr qint64 kPage = 4096;
constexpr qsizetype kHash = 16;

// The journal's head: magic, then these numbers, the file's name and its old bytes. Then the
// records, each a kind and its numbers:
//   'P' end first count, then count page hashes: the pages a piece changes, as they will be;
//   'T' size page, then a page hash: the file cut to size, and its last page as it will be
//       (page ~0: none changes);
//   'C': the new bytes are on disk.
// A record cut short was being written when the writer died: the bytes it describes were not.
struct Head {
    quint64 device = 0;
    quint64 inode = 0;
    quint64 bornSeconds = 0;
    quint64 bornNanoseconds = 0;
    quint64 bornKnown = 0;
    quint64 pathSize = 0;
    quint64 oldSize = 0;
};
constexpr qsizetype kHeadSize = sizeof kMagic + sizeof(Head);
constexpr quint64 kNoPage = ~quint64(0);

QByteArray numbers(std::initializer_list<quint64> values) {
    QByteArray bytes;
    for (const quint64 value : values) {
        bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    return bytes;
}

QByteArray hashOf(QByteArrayView page) {
    return QCryptographicHash::hash(page, QCryptographicHash::Md5);
}

// The inode's birth, where the file system keeps it: a file made anew at the same path may get
// the same inode, never the same birth.
struct Birth {
    quint64 seconds = 0;
    quint64 nanoseconds = 0;
    bool known = false;
};
Birth birthOf(int fd) {
    struct statx sx {};
    Birth birth;
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        birth.seconds = quint64(sx.stx_btime.tv_sec);
        birth.nanoseconds = sx.stx_btime.tv_nsec;
        birth.known = true;
    }
    return birth;
}

// A page of bytes as it reads in a file: what lies past the end reads as zeros (the room a
// write reserves beyond the old end holds zeros until it is written).
QByteArray padded(QByteArrayView bytes, qint64 from) {
    QByteArray page(kPage, '\0');
    if (from < bytes.size()) {
        const qint64 n = std::min<qint64>(kPage, bytes.size() - from);
        std::memcpy(page.data(), bytes.data() + from, size_t(n));
    }
    return page;
}

// What a journal says, read back.
struct Journal {
    Head head;
    QByteArray path;
    QByteArray old;
    // The hashes each page may have as the writer left it, beside the old page.
    QHash<quint64, QSet<QByteArray>> pages;
    qint64 furthest = 0;
    std::optional<qint64> cutTo;
    bool committed = false;
};

bool readNumbers(const QByteArray& bytes, qsizetype* at, quint64* out, int count) {
    if (bytes.size() - *at < qsizetype(count * sizeof(quint64))) {
        return false;
    }
    std::memcpy(out, bytes.constData() + *at, count * sizeof(quint64));
    *at += count * sizeof(quint64);
    return true;
}

// The head, name and old bytes whole (else nothing: the writer died before the file was
// touched), then every whole record.
std::optional<Journal> parse(const QByteArray& bytes) {
    Journal journal;
    if (bytes.startsWith(kFirstMagic)) {
        // An earlier version's: device, inode, the name's and the old bytes' sizes, no records.
        quint64 values[4] = {};
        qsizetype at = sizeof kMagic;
        if (!readNumbers(bytes, &at, values, 4)) {
            return std::nullopt;
        }
        journal.head.device = values[0];
        journal.head.inode = values[1];
        journal.head.pathSize = values[2];
        journal.head.oldSize = values[3];
        if (values[2] == 0 || values[2] + values[3] != quint64(bytes.size() - at)) {
            return std::nullopt;
        }
        journal.path = bytes.mid(at, qsizetype(values[2]));
        journal.old = bytes.mid(at + qsizetype(values[2]));
        journal.furthest = journal.old.size();
        return journal;
    }
    if (bytes.size() < kHeadSize) {
        return std::nullopt;
    }
    std::memcpy(&journal.head, bytes.constData() + sizeof kMagic, sizeof(Head));
    const Head& head = journal.head;
    const quint64 rest = quint64(bytes.size() - kHeadSize);
    if (head.pathSize > rest || head.oldSize > rest - head.pathSize || head.pathSize == 0) {
        return std::nullopt;
    }
    qsizetype at = kHeadSize;
    journal.path = bytes.mid(at, qsizetype(head.pathSize));
    at += qsizetype(head.pathSize);
    journal.old = bytes.mid(at, qsizetype(head.oldSize));
    at += qsizetype(head.oldSize);
    journal.furthest = qint64(head.oldSize);
    while (at < bytes.size()) {
        const char kind = bytes[at++];
        quint64 values[3] = {};
        if (kind == 'P' && readNumbers(bytes, &at, values, 3)) {
            const auto [end, first, count] = values;
            if (count > quint64(bytes.size() - at) / kHash || end > quint64(1) << 62) {
                break;
            }
            for (quint64 i = 0; i < count; ++i, at += kHash) {
                journal.pages[first + i].insert(bytes.mid(at, kHash));
            }
            journal.furthest = std::max(journal.furthest, qint64(end));
        } else if (kind == 'T' && readNumbers(bytes, &at, values, 2) &&
                   bytes.size() - at >= kHash && values[0] < quint64(1) << 62) {
            journal.cutTo = qint64(values[0]);
            if (values[1] != kNoPage) {
                journal.pages[values[1]].insert(bytes.mid(at, kHash));
            }
            at += kHash;
        } else if (kind == 'C') {
            journal.committed = true;
        } else {
            break;
        }
    }
    return journal;
}

// Whether the file, open as fd, is as the journal's writer may have left it: the same inode,
// born at the same time, a size the write gave it, and every page either old or as a piece
// left it.
bool asLeft(int fd, const Journal& journal) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        quint64(st.st_dev) != journal.head.device || quint64(st.st_ino) != journal.head.inode) {
        return false;
    }
    const Birth birth = birthOf(fd);
    if (journal.head.bornKnown && birth.known &&
        (birth.seconds != journal.head.bornSeconds ||
         birth.nanoseconds != journal.head.bornNanoseconds)) {
        return false;
    }
    const qint64 size = st.st_size;
    const qint64 oldSize = qint64(journal.head.oldSize);
    if (!(size >= oldSize && size <= journal.furthest) && size != journal.cutTo) {
        return false;
    }
    QByteArray now;
    if (::lseek(fd, 0, SEEK_SET) != 0 || !readFully(fd, &now, size, size) || now.size() != size) {
        return false;
    }
    for (qint64 from = 0; from < size; from += kPage) {
        const QByteArray page = padded(now, from);
        // The old page reads as the old bytes up to the file's end, zeros past the old end.
        const QByteArray old =
            padded(QByteArrayView(journal.old).first(std::min(oldSize, size)), from);
        if (page == old) {
            continue;
        }
        const auto recorded = journal.pages.constFind(quint64(from / kPage));
        if (recorded == journal.pages.constEnd() || !recorded->contains(hashOf(page))) {
            return false;
        }
    }
    return true;
}

bool putBack(int fd, const QByteArray& old) {
    return ::lseek(fd, 0, SEEK_SET) == 0 && writeFully(fd, old.constData(), old.size()) &&
           ::ftruncate(fd, old.size()) == 0 && ::fsync(fd) == 0;
}

// The old bytes of a journal not put back, in a file of their own beside it that the editor
// opens; its path, or empty.
QString copyOut(const QString& folder, const Journal& journal) {
    const QString name = QFileInfo(decodeName(journal.path)).fileName();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (int n = 0; n < 100; ++n) {
        const QString copy = QDir(folder).filePath(
            kCopyPrefix + stamp + (n ? QStringLiteral("-%1").arg(n) : QString()) + u'-' + name);
        if (QFileInfo::exists(copy) || QFileInfo(copy).isSymLink()) {
            continue;
        }
        QString error;
        return writePrivateFile(copy, journal.old, &error) ? copy : QString();
    }
    return QString();
}
}  // namespace

void setInPlaceJournal(const QString& folder) {
    journalFolder() = folder;
}

QString inPlaceJournalFolder() {
    return journalFolder();
}

InPlaceJournal::~InPlaceJournal() {
    keep();
}

bool InPlaceJournal::begin(int fd, const QByteArray& target, const QByteArray& old,
                           QString* error) {
    folder_ = journalFolder();
    if (folder_.isEmpty()) {
        return true;
    }
    const auto failed = [&](int code) {
        *error = kJournalFailed.arg(QDir::toNativeSeparators(folder_), systemError(code));
        drop();
        return false;
    };
    if (!ensurePrivateFolder(folder_)) {
        return failed(EACCES);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return failed(errno);
    }
    path_ = encodeName(QDir(folder_).filePath(kJournalPrefix + QString::number(::getpid()) + u'-' +
                                              QString::number(quintptr(this), 16)));
    ::unlink(path_.constData());
    fd_ = ::open(path_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd_ < 0) {
        return failed(errno);
    }
    const Birth birth = birthOf(fd);
    QByteArray head(kMagic, sizeof kMagic);
    head += numbers({quint64(st.st_dev), quint64(st.st_ino), birth.seconds, birth.nanoseconds,
                     quint64(birth.known), quint64(target.size()), quint64(old.size())});
    head += target;
    // Held while the write goes on, so that a later start can tell a live write from a dead one.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0 || !writeFully(fd_, head.constData(), head.size()) ||
        !writeFully(fd_, old.constData(), old.size()) || ::fsync(fd_) != 0) {
        return failed(errno);
    }
    old_ = old;
    tail_.clear();
    return true;
}

QByteArray InPlaceJournal::pageAfter(qint64 page, qint64 at, QByteArrayView bytes) const {
    // The page as it reads once bytes are written at at: the new bytes before them, theirs, and
    // after them the old bytes, zeros past the old end.
    const qint64 start = page * kPage;
    QByteArray out = padded(old_, start);
    const qint64 tailStart = at - tail_.size();
    for (qint64 i = std::max(start, tailStart); i < std::min(start + kPage, at); ++i) {
        out[i - start] = tail_[i - tailStart];
    }
    const qint64 from = std::max(start, at);
    const qint64 to = std::min(start + kPage, at + bytes.size());
    if (to > from) {
        std::memcpy(out.data() + (from - start), bytes.data() + (from - at), size_t(to - from));
    }
    return out;
}

bool InPlaceJournal::piece(qint64 at, QByteArrayView bytes, QString* error) {
    if (fd_ < 0 || bytes.isEmpty()) {
        return true;
    }
    const qint64 end = at + bytes.size();
    const qint64 first = at / kPage;
    const qint64 last = (end - 1) / kPage;
    QByteArray out;
    out.reserve(1 + 3 * 8 + (last - first + 1) * kHash);
    out += 'P';
    out += numbers({quint64(end), quint64(first), quint64(last - first + 1)});
    for (qint64 page = first; page <= last; ++page) {
        out += hashOf(pageAfter(page, at, bytes));
    }
    if (!record(out, error)) {
        return false;
    }
    // The new bytes of the page the next piece starts in.
    const qint64 keep = end % kPage;
    if (keep <= bytes.size()) {
        tail_ = bytes.last(keep).toByteArray();
    } else {
        tail_ = tail_.right(keep - bytes.size()) + bytes.toByteArray();
    }
    return true;
}

bool InPlaceJournal::truncating(qint64 size, QString* error) {
    if (fd_ < 0) {
        return true;
    }
    QByteArray out;
    out += 'T';
    // The page the new end falls in keeps the new bytes before it alone.
    const bool partial = size % kPage != 0;
    out += numbers({quint64(size), partial ? quint64(size / kPage) : kNoPage});
    QByteArray page(kPage, '\0');
    if (partial) {
        const qint64 start = size / kPage * kPage;
        const qint64 tailStart = size - tail_.size();
        for (qint64 i = std::max(start, tailStart); i < size; ++i) {
            page[i - start] = tail_[i - tailStart];
        }
    }
    out += partial ? hashOf(page) : QByteArray(kHash, '\0');
    return record(out, error);
}

bool InPlaceJournal::record(const QByteArray& bytes, QString* error) {
    if (writeFully(fd_, bytes.constData(), bytes.size())) {
        return true;
    }
    *error = kJournalFailed.arg(QDir::toNativeSeparators(folder_), systemError(errno));
    return false;
}

void InPlaceJournal::committed() {
    if (fd_ >= 0) {
        writeFully(fd_, "C", 1);
    }
    drop();
}

void InPlaceJournal::drop() {
    if (fd_ >= 0) {
        ::unlink(path_.constData());
    }
    keep();
}

void InPlaceJournal::keep() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    old_.clear();
    tail_.clear();
}

InPlaceRecovery recoverInPlaceWrites() {
    InPlaceRecovery found;
    const QString folder = journalFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !ensurePrivateFolder(folder)) {
        return found;
    }
    const QStringList names =
        QDir(folder).entryList({kJournalPrefix + u'*'}, QDir::Files | QDir::System);
    for (const QString& name : names) {
        const QString journalPath = QDir(folder).filePath(name);
        const QByteArray journalName = encodeName(journalPath);
        const int fd =
            ::open(journalName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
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
        const bool read = readFully(fd, &bytes, own.st_size, maxReadSize() * 2);
        ::close(fd);
        const QByteArray magic(kMagic, sizeof kMagic);
        const QByteArray start = bytes.left(magic.size());
        if (!read || (!magic.startsWith(start) && !kFirstMagic.startsWith(start))) {
            continue;  // not one of ours: left where it is
        }
        const std::optional<Journal> journal = parse(bytes);
        if (!journal || journal->committed) {
            // Cut short before the file was touched, or written to the end: nothing to do.
            ::unlink(journalName.constData());
            continue;
        }
        // The same file as written then, opened without following a link, looked at before
        // it is opened to be written.
        const int looked =
            ::open(journal->path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const bool same = looked >= 0 && asLeft(looked, *journal);
        if (looked >= 0) {
            ::close(looked);
        }
        const int target =
            same ? ::open(journal->path.constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC) : -1;
        struct stat st {};
        const QString file = decodeName(journal->path);
        if (target >= 0 && ::fstat(target, &st) == 0 &&
            quint64(st.st_dev) == journal->head.device &&
            quint64(st.st_ino) == journal->head.inode && putBack(target, journal->old)) {
            found.restored << file;
            ::unlink(journalName.constData());
        } else {
            // Changed since, or gone: left as it is, its old bytes kept where the user finds
            // them. The journal goes once they are out.
            InPlaceRecovery::Kept kept{file, copyOut(folder, *journal), journalPath};
            if (!kept.copy.isEmpty()) {
                ::unlink(journalName.constData());
            }
            found.kept << kept;
        }
        if (target >= 0) {
            ::close(target);
        }
    }
    return found;
}

}  // namespace fileio
