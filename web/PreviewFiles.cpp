/*
 * Writes one preview page at a time and lists in files_ what it wrote, with the stamp each file
 * got at creation. A write first drops entries whose stamp no longer matches, deletes the preview
 * it has in the target folder so that its name is free, then creates a file under the first name
 * not in use. Once the new file exists, previews in other folders are deleted and the on-disk
 * record is rewritten from files_.
 */
#include "web/PreviewFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "document/Recovery.h"

namespace {
const QString kNoUserFolder = QStringLiteral("プレビュー用のフォルダ %1 を作れませんでした。");
const QString kNoFreeName = QStringLiteral("同じ名前のファイルがすでにあります。");
constexpr int kMaxNames = 1000;

// view.html, then view-2.html, view-3.html...
QString nameAt(int n) {
    return n == 1 ? QString::fromLatin1(PreviewFiles::kFileName)
                  : QStringLiteral("view-%1.html").arg(n);
}

}  // namespace

PreviewFiles::Places PreviewFiles::defaultPlaces() {
    return {QCoreApplication::applicationDirPath(), QString(),
            Recovery::defaultRoot() + QStringLiteral("/previews")};
}

QString PreviewFiles::userFolder() const {
    return places_.userFolder.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) +
                     QStringLiteral("/zephalt-editor")
               : places_.userFolder;
}

// record_ is built from places_, as the parameter has been moved from by then; this needs places_
// to be declared before record_.
PreviewFiles::PreviewFiles(Places places)
    : places_(std::move(places)), record_(places_.recordFolder) {}

PreviewFiles::~PreviewFiles() {
    removeAll();
}

QString PreviewFiles::folderFor(const QString& documentPath) const {
    if (!documentPath.isEmpty()) {
        return QFileInfo(documentPath).absolutePath();
    }
    // The program's folder only when it is the user's own: root may write anywhere, but a
    // system install's folder (or another user's) is not the place for the user's pages.
    const QByteArray program = fileio::encodeName(places_.programFolder);
    struct stat folder {};
    // Creating a file in a folder takes both write and search permission on it, hence the two
    // access bits.
    if (!places_.programFolder.isEmpty() && ::stat(program.constData(), &folder) == 0 &&
        folder.st_uid == ::geteuid() && ::access(program.constData(), W_OK | X_OK) == 0) {
        return places_.programFolder;
    }
    return userFolder();
}

bool PreviewFiles::ownedNow(const Written& file) const {
    return fileio::stampOf(file.path) == file.stamp;
}

void PreviewFiles::forgetChanged() {
    files_.removeIf([this](const Written& file) { return !ownedNow(file); });
}

QString PreviewFiles::write(const QString& documentPath, const QString& text, QString* failedPath,
                            QString* error) {
    if (!leftoversCleared_) {
        leftoversCleared_ = true;
        leftovers_ = record_.clearLeftovers();
    }
    forgetChanged();
    const QString folder = folderFor(documentPath);
    if (documentPath.isEmpty() && folder == userFolder() && !fileio::ensurePrivateFolder(folder)) {
        *failedPath = folder;
        *error = kNoUserFolder.arg(folder);
        return {};
    }
    const QByteArray bytes =
        QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8() + QByteArrayLiteral("\r\n");

    // The preview already written into this folder is replaced by the new one, under its name.
    QStringList names;
    const auto mine = std::find_if(files_.begin(), files_.end(), [&](const Written& file) {
        return QFileInfo(file.path).absolutePath() == folder;
    });
    if (mine != files_.end()) {
        names << QFileInfo(mine->path).fileName();
        // forgetChanged has already dropped entries that differ from what was written, so this one
        // may be deleted without another stamp check.
        QFile::remove(mine->path);
        files_.erase(mine);
    }
    // The old name stays in front and is not listed twice: after view-2.html the order is
    // view-2.html, view.html, view-3.html and so on. With no old preview it starts at view.html.
    for (int n = 1; n <= kMaxNames; ++n) {
        if (!names.contains(nameAt(n))) {
            names << nameAt(n);
        }
    }

    for (const QString& name : names) {
        const QString path = QDir(folder).filePath(name);
        fileio::FileStamp stamp;
        bool taken = false;
        if (fileio::createNewFile(path, bytes, &stamp, error, &taken)) {
            // The preview shown before, of another document, is not needed any more.
            removeWritten();
            // Added after removeWritten, which deletes what files_ lists and empties it: the other
            // way round, the new page would be deleted too.
            files_.push_back({path, stamp});
            record_.keep(files_);
            if (!documentPath.isEmpty()) {
                ViewFolder = folder + QLatin1Char('/');
            }
            return path;
        }
        // Only a name in use is worth trying the next one for. Any other failure ends the search,
        // with the reason createNewFile gave in *error.
        if (!taken) {
            *failedPath = path;
            return {};
        }
    }
    *failedPath = QDir(folder).filePath(nameAt(1));
    *error = kNoFreeName;
    return {};
}

void PreviewFiles::removeWritten() {
    for (const Written& file : files_) {
        if (ownedNow(file)) {
            QFile::remove(file.path);
        }
    }
    files_.clear();
}

void PreviewFiles::removeAll() {
    removeWritten();
    // With files_ now empty, this empties an existing record and creates none when there is none
    // yet.
    record_.keep(files_);
}
