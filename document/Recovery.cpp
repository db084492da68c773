#include "document/Recovery.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/encoding/FileIO.h"

namespace {
constexpr quint32 kMagic = 0x5A524543;  // "ZREC"
constexpr quint16 kVersion = 1;
const QString kSuffix = QStringLiteral(".snapshot");
const QString kRunPrefix = QStringLiteral("run-");

// The number in a key such as "Tab:12", for ordering; 0 for none.
int serialOf(const QString& key) {
    const qsizetype colon = key.lastIndexOf(u':');
    return key.mid(colon + 1).toInt();
}

// Locks the folder for this process; -1 when another process holds it.
int lockFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
}  // namespace

QString Recovery::defaultRoot() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/zephalt-editor");
}

Recovery::Recovery(const QString& root, int delayMs) : root_(root), delayMs_(delayMs) {
    writer_.setMaxThreadCount(1);
}

Recovery::~Recovery() {
    writer_.waitForDone();
    if (lock_ >= 0) {
        // A run that ends with nothing unsaved leaves nothing behind.
        if (snapshots().isEmpty()) {
            QDir(folder_).removeRecursively();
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
    // Unsaved texts are the user's own: nobody else may read them.
    if (!QDir().mkpath(root_)) {
        *error = QStringLiteral("%1 を作れません。").arg(root_);
        return false;
    }
    ::chmod(QFile::encodeName(root_).constData(), 0700);
    const QString folder =
        root_ + u'/' + kRunPrefix +
        QStringLiteral("%1-%2")
            .arg(::getpid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    lock_ = lockFolder(folder);
    if (lock_ < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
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

bool Recovery::save(Snapshot snapshot, QString* error) {
    if (!ensureFolder(error)) {
        return false;
    }
    const QString path = fileFor(folder_, snapshot.key);
    writer_.start([snapshot = std::move(snapshot), path] {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << kMagic << kVersion << snapshot.key << snapshot.caption << snapshot.fileName
            << snapshot.format.codec << snapshot.format.bom
            << qint8(static_cast<char>(snapshot.format.lineEnding)) << snapshot.text
            << snapshot.rtf;
        // A snapshot that cannot be written is tried again after the document's next change.
        QString unused;
        fileio::writeFile(path, bytes, &unused);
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
    return folder_.isEmpty() ? QList<Snapshot>() : read(folder_);
}

QList<Recovery::Snapshot> Recovery::read(const QString& folder) {
    QList<Snapshot> found;
    const QDir dir(folder);
    for (const QString& name : dir.entryList({QStringLiteral("*") + kSuffix}, QDir::Files)) {
        QByteArray bytes;
        QString error;
        if (!fileio::readAll(dir.filePath(name), &bytes, &error)) {
            continue;
        }
        QDataStream in(bytes);
        in.setVersion(QDataStream::Qt_6_4);
        quint32 magic = 0;
        quint16 version = 0;
        qint8 ending = 0;
        Snapshot s;
        in >> magic >> version >> s.key >> s.caption >> s.fileName >> s.format.codec >>
            s.format.bom >> ending >> s.text >> s.rtf;
        if (in.status() != QDataStream::Ok || magic != kMagic || version != kVersion ||
            ending < 0 || ending > static_cast<char>(encoding::LineEnding::None)) {
            continue;  // damaged or of another version: left alone
        }
        s.format.lineEnding = encoding::LineEnding(ending);
        found.append(std::move(s));
    }
    std::sort(found.begin(), found.end(), [](const Snapshot& a, const Snapshot& b) {
        return serialOf(a.key) < serialOf(b.key);
    });
    return found;
}

QList<Recovery::Snapshot> Recovery::takeOrphans() {
    QList<Snapshot> found;
    const QDir root(root_);
    const QFileInfoList runs = root.entryInfoList(
        {kRunPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time | QDir::Reversed);
    for (const QFileInfo& run : runs) {
        const QString folder = run.absoluteFilePath();
        if (folder == folder_) {
            continue;
        }
        const int lock = lockFolder(folder);
        if (lock < 0) {
            continue;  // its run is still going
        }
        orphans_.append({folder, lock});
        found += read(folder);
    }
    return found;
}

void Recovery::dropOrphans() {
    for (const Taken& taken : std::as_const(orphans_)) {
        QDir(taken.folder).removeRecursively();
        ::close(taken.lock);
    }
    orphans_.clear();
}
