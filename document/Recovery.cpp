#include "document/Recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files/encoding/FileIO.h"
#include "files/encoding/SystemIO.h"

namespace {
constexpr quint32 kMagic = 0x5A524543;  // "ZREC"
// 2: with the file's lines (1: without; still read).
constexpr quint16 kVersion = 2;
const QString kSuffix = QStringLiteral(".snapshot");
// The magic as the stream writes it, big-endian.
const QByteArray kMagicBytes("ZREC");
const QString kDamagedSuffix = QStringLiteral(".damaged");
const QString kRunPrefix = QStringLiteral("run-");
const QString kLinked = QStringLiteral("リンクになっているため使いません");
const QString kNotOwn = QStringLiteral("このユーザーのフォルダではないため使いません");

// The number in a key such as "Tab:12", for ordering; 0 for none.
int serialOf(const QString& key) {
    const qsizetype colon = key.lastIndexOf(u':');
    return key.mid(colon + 1).toInt();
}

// Locks the folder for this process (never through a link); -1 when another process holds it.
int lockFolder(const QString& folder) {
    const int fd = ::open(fileio::encodeName(folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What is at path, as itself (a link is not followed); false when nothing is.
bool lstatOf(const QString& path, struct stat* st) {
    return ::lstat(fileio::encodeName(path).constData(), st) == 0;
}

// A real folder of this user's; anything else (a link, another's folder) is said once on stderr
// and left alone.
bool ownFolder(const QString& path) {
    struct stat st {};
    if (!lstatOf(path, &st)) {
        return false;
    }
    if (S_ISDIR(st.st_mode) && st.st_uid == ::geteuid()) {
        return true;
    }
    static QStringList said;
    if (!said.contains(path)) {
        said << path;
        std::fprintf(stderr,
                     "zephalt: %s is not a folder of this user's (a link, or another's): the "
                     "recovery of unsaved work leaves it alone\n",
                     fileio::encodeName(path).constData());
    }
    return false;
}

// Removes the snapshot files named, each only while it is a regular file, then the folder if
// that left it empty: nothing else is removed, and no link is followed.
void removeSnapshots(const QString& folder, const QStringList& names) {
    for (const QString& name : names) {
        const QString path = folder + u'/' + name;
        struct stat st {};
        if (lstatOf(path, &st) && S_ISREG(st.st_mode)) {
            ::unlink(fileio::encodeName(path).constData());
        }
    }
    ::rmdir(fileio::encodeName(folder).constData());
}
}  // namespace

QString Recovery::defaultRoot() {
    return fileio::userFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) +
           QStringLiteral("/zephalt-editor");
}

Recovery::Recovery(const QString& root, int delayMs) : root_(root), delayMs_(delayMs) {
    writer_.setMaxThreadCount(1);
}

Recovery::~Recovery() {
    writer_.waitForDone();
    if (lock_ >= 0) {
        // A run that ends with nothing unsaved leaves nothing behind.
        QStringList files;
        if (read(folder_, &files).isEmpty()) {
            removeSnapshots(folder_, files);
        }
        ::close(lock_);
    }
    for (const Taken& taken : std::as_const(orphans_)) {
        ::close(taken.lock);
    }
}

bool Recovery::ensureFolder(QString* error) {
    if (lock_ >= 0) {
        return true;
    }
    // Unsaved texts are the user's own: nobody else may read them. The root is a real folder of
    // this user's, made private; a link or another's folder is not used (nor changed).
    if (!fileio::ensurePrivateFolder(root_)) {
        struct stat st {};
        const int code = errno;
        *error = !lstatOf(root_, &st)  ? fileio::systemError(code)
                 : S_ISLNK(st.st_mode) ? kLinked
                                       : kNotOwn;
        ownFolder(root_);  // says why on stderr too
        return false;
    }
    const QString folder =
        root_ + u'/' + kRunPrefix +
        QStringLiteral("%1-%2")
            .arg(::getpid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (::mkdir(fileio::encodeName(folder).constData(), 0700) != 0) {
        *error = fileio::systemError(errno);
        return false;
    }
    lock_ = lockFolder(folder);
    if (lock_ < 0) {
        *error = fileio::systemError(errno);
        return false;
    }
    folder_ = folder;
    return true;
}

QString Recovery::fileFor(const QString& folder, const QString& key) {
    QString name = key;
    for (QChar& c : name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80)) {
            c = u'_';
        }
    }
    return folder + u'/' + name + kSuffix;
}

void Recovery::reported(bool kept, const QString& folder, const QString& reason) {
    if (kept) {
        down_ = false;
    } else if (!down_) {
        down_ = true;
        emit keepingFailed(QDir::toNativeSeparators(folder), reason);
    }
}

bool Recovery::save(Snapshot snapshot, QString* error, std::function<void(Snapshot&)> finish) {
    if (!ensureFolder(error)) {
        reported(false, root_, *error);
        return false;
    }
    const QString path = fileFor(folder_, snapshot.key);
    writer_.start([this, snapshot = std::move(snapshot), path,
                   finish = std::move(finish)]() mutable {
        if (finish) {
            finish(snapshot);
        }
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << kMagic << kVersion << snapshot.key << snapshot.caption << snapshot.fileName
            << snapshot.format.codec << snapshot.format.bom
            << qint8(static_cast<char>(snapshot.format.lineEnding)) << snapshot.text << snapshot.rtf
            << snapshot.lines.endings << snapshot.lines.addedFinalBreak
            << qint32(snapshot.lines.spelled.size());
        for (auto it = snapshot.lines.spelled.cbegin(); it != snapshot.lines.spelled.cend(); ++it) {
            out << qint32(it.key()) << it->text << it->bytes;
        }
        out << snapshot.origins << qint32(snapshot.format.preferredBytes.size());
        for (auto it = snapshot.format.preferredBytes.cbegin();
             it != snapshot.format.preferredBytes.cend(); ++it) {
            out << quint32(it.key()) << it.value();
        }
        // A snapshot that cannot be written is tried again after the document's next change;
        // the window hears of it, once until one is written again.
        QString reason;
        const bool kept = fileio::writePrivateFile(path, bytes, &reason);
        QMetaObject::invokeMethod(
            this,
            [this, kept, folder = QFileInfo(path).absolutePath(), reason] {
                reported(kept, folder, reason);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void Recovery::remove(const QString& key) {
    if (!folder_.isEmpty()) {
        writer_.start([path = fileFor(folder_, key)] { QFile::remove(path); });
    }
}

QList<Recovery::Snapshot> Recovery::snapshots() const {
    writer_.waitForDone();
    return folder_.isEmpty() ? QList<Snapshot>() : read(folder_, nullptr);
}

std::optional<Recovery::Snapshot> Recovery::parse(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    qint8 ending = 0;
    Snapshot s;
    in >> magic >> version;
    if (magic != kMagic || version < 1 || version > kVersion) {
        return std::nullopt;
    }
    in >> s.key >> s.caption >> s.fileName >> s.format.codec >> s.format.bom >> ending >> s.text >>
        s.rtf;
    if (version >= 2) {
        qint32 spelled = 0;
        in >> s.lines.endings >> s.lines.addedFinalBreak >> spelled;
        for (qint32 i = 0; i < spelled && in.status() == QDataStream::Ok; ++i) {
            qint32 line = 0;
            encoding::LineSource::Spelling spelling;
            in >> line >> spelling.text >> spelling.bytes;
            s.lines.spelled.insert(line, spelling);
        }
        // A list's count is taken as it says (Qt reserves room for it): checked first against
        // the bytes left.
        quint32 origins = 0;
        in >> origins;
        if (origins > quint32(in.device()->bytesAvailable() / sizeof(qint32))) {
            return std::nullopt;
        }
        s.origins.reserve(origins);
        for (quint32 i = 0; i < origins && in.status() == QDataStream::Ok; ++i) {
            qint32 line = 0;
            in >> line;
            s.origins.append(line);
        }
        qint32 preferred = 0;
        in >> preferred;
        for (qint32 i = 0; i < preferred && in.status() == QDataStream::Ok; ++i) {
            quint32 ch = 0;
            QByteArray spelling;
            in >> ch >> spelling;
            s.format.preferredBytes.insert(char32_t(ch), spelling);
        }
    }
    s.format.lineEnding = encoding::LineEnding(ending);
    // Every field in its range, every length what it says, and nothing after them; the text
    // as a document holds it, with no character that a document takes for a paragraph's end but
    // U+2029 (a line feed would make a paragraph the lines do not count).
    const auto breaksOtherwise = [](QChar c) {
        return c == u'\n' || c == u'\r' || c.unicode() == 0xFDD0 || c.unicode() == 0xFDD1;
    };
    if (in.status() != QDataStream::Ok || !in.atEnd() || !encoding::isValidFormat(s.format) ||
        std::any_of(s.text.cbegin(), s.text.cend(), breaksOtherwise) ||
        !encoding::isValidLineSource(s.lines) ||
        std::any_of(s.origins.cbegin(), s.origins.cend(), [](int line) { return line < -1; })) {
        return std::nullopt;
    }
    return s;
}

QList<Recovery::Snapshot> Recovery::read(const QString& folder, QStringList* readFiles,
                                         QStringList* damaged) {
    QList<Snapshot> found;
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files | QDir::System | QDir::Hidden);
    for (const QString& name : names) {
        // A regular file of this user's, opened without following a link; one larger than any
        // document could be is not read (readAll refuses it).
        struct stat st {};
        QByteArray bytes;
        QString error;
        if (!lstatOf(dir.filePath(name), &st) || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
            !fileio::readAll(dir.filePath(name), &bytes, &error, {.followLinks = false})) {
            continue;
        }
        const std::optional<Snapshot> s = parse(bytes);
        if (!s) {
            // Damaged: kept on disk under a name no start reads again, and said once.
            const QString kept = dir.filePath(name + kDamagedSuffix);
            if (bytes.startsWith(kMagicBytes) && damaged &&
                QFile::rename(dir.filePath(name), kept)) {
                *damaged << kept;
            }
            continue;
        }
        found.append(*s);
        if (readFiles) {
            *readFiles << name;
        }
    }
    std::sort(found.begin(), found.end(), [](const Snapshot& a, const Snapshot& b) {
        return serialOf(a.key) < serialOf(b.key);
    });
    return found;
}

QList<Recovery::Snapshot> Recovery::takeOrphans() {
    QList<Snapshot> found;
    if (!ownFolder(root_)) {
        return found;
    }
    const QDir root(root_);
    // Every entry by that name, links included, each looked at as itself.
    const QFileInfoList runs =
        root.entryInfoList({kRunPrefix + u'*'}, QDir::AllEntries | QDir::System | QDir::Hidden,
                           QDir::Time | QDir::Reversed);
    for (const QFileInfo& run : runs) {
        const QString folder = run.absoluteFilePath();
        if (folder == folder_ || !ownFolder(folder)) {
            continue;
        }
        const int lock = lockFolder(folder);
        if (lock < 0) {
            continue;  // its run is still going
        }
        Taken taken{folder, lock, {}};
        found += read(folder, &taken.files, &damaged_);
        orphans_.append(std::move(taken));
    }
    return found;
}

void Recovery::dropOrphans() {
    // The snapshots that replace them (of the documents restored) are on disk first.
    writer_.waitForDone();
    for (const Taken& taken : std::as_const(orphans_)) {
        // Only what was offered goes: a snapshot that could not be read, or of another version,
        // stays where it is.
        removeSnapshots(taken.folder, taken.files);
        ::close(taken.lock);
    }
    orphans_.clear();
}
