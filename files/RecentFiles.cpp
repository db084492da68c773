/*
 * Keeps the list on disk with no copy in memory: add and remove read it through list(), change the
 * result and have keep() rewrite the whole file. The file holds a magic number, a count and the
 * names as a QDataStream, so list() and keep() must agree on that order and on the stream version.
 * An unreadable file counts as an empty list, and a failed write is not reported to the caller.
 */
#include "files/RecentFiles.h"

#include <QDataStream>
#include <QFileInfo>

#include "files/encoding/FileIO.h"

namespace {
constexpr quint32 kMagic = 0x5A524346;  // "ZRCF"
}  // namespace

QString RecentFiles::defaultPath() {
    return fileio::userFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) +
           QStringLiteral("/zephalt-editor/recent-files");
}

RecentFiles::RecentFiles(const QString& path) : path_(path) {}

QStringList RecentFiles::list() const {
    QByteArray bytes;
    QString error;
    if (!fileio::readAll(path_, &bytes, &error, {.followLinks = false, .limit = 1 << 20})) {
        return {};
    }
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 count = 0;
    in >> magic >> count;
    QStringList files;
    // A wrong magic skips the loop, and a stored count above kCount still reads no more than ten
    // names.
    for (quint32 i = 0; magic == kMagic && i < count && i < quint32(kCount); ++i) {
        QString file;
        in >> file;
        if (in.status() != QDataStream::Ok) {
            return {};
        }
        if (!file.isEmpty() && !files.contains(file)) {
            files << file;
        }
    }
    return files;
}

void RecentFiles::add(const QString& file) {
    // One file named relatively and absolutely becomes one entry.
    const QString absolute = QFileInfo(file).absoluteFilePath();
    QStringList files = list();
    files.removeAll(absolute);
    files.prepend(absolute);
    keep(files.mid(0, kCount));
}

void RecentFiles::remove(const QString& file) {
    QStringList files = list();
    // Matches the name exactly as given, unlike add; the file is rewritten only when an entry
    // went.
    if (files.removeAll(file) > 0) {
        keep(files);
    }
}

void RecentFiles::clear() {
    keep({});
}

void RecentFiles::keep(const QStringList& files) {
    // The folder is the user's alone, as the state folder is: the names tell what was worked on.
    if (!fileio::ensurePrivateFolder(QFileInfo(path_).absolutePath())) {
        return;
    }
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << quint32(files.size());
    for (const QString& file : files) {
        out << file;
    }
    QString error;
    fileio::writePrivateFile(path_, bytes, &error);
}
