#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "files/encoding/InPlaceJournal.h"

namespace fileio {

// File names as the system has them, and back, losslessly: bytes that are not UTF-8 (a name
// from another system's encoding) stand in the name as the lone surrogates U+DC80..U+DCFF, as
// in the text of a file, and are given back as those bytes. (Qt's own conversion replaces
// them, and the name no longer reaches the file.)
QByteArray encodeName(const QString& name);
QString decodeName(const QByteArray& bytes);

// The largest file the editor reads: a quarter of the physical memory (a document takes several
// times its file's size once decoded and laid out).
qint64 maxReadSize();

// Reads the whole file in binary mode; false with the reason on failure. Only regular files are
// read (a FIFO would block for ever, a device never end), and only up to maxReadSize(): anything
// else is refused before a byte is read; reading stops at the limit whatever the file's size
// said.
struct FileStamp;
struct ReadOptions {
    bool followLinks = true;     // false: a symlink is refused too
    FileStamp* stamp = nullptr;  // the file read, as it was
    qint64 limit = 0;            // 0: maxReadSize()
};
bool readAll(const QString& path, QByteArray* bytes, QString* error,
             const ReadOptions& options = {});

// The same piece by piece, so that the start of a large file can be shown while the rest comes in.
class Reader {
public:
    Reader() = default;
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    // Opens the file with readAll's checks, and stamps it as it is now.
    bool open(const QString& path, QString* error, const ReadOptions& options = {});
    // The size the file had when it was opened, and the bytes read since.
    qint64 size() const { return size_; }
    qint64 done() const { return done_; }
    bool atEnd() const { return atEnd_; }
    // Appends up to max more bytes to *bytes (none at the end); false with the reason on a
    // failure, a file that grew past the limit included.
    bool read(QByteArray* bytes, qint64 max, QString* error);

private:
    int fd_ = -1;
    qint64 size_ = 0;
    qint64 done_ = 0;
    qint64 limit_ = 0;
    bool atEnd_ = false;
};

// Replaces the file at path with bytes, readable by this user alone (0600): written to a new
// file beside it (never through a link), synced, then renamed over it. False with the reason.
bool writePrivateFile(const QString& path, QByteArrayView bytes, QString* error);

// What a failed write left on disk.
enum class Outcome {
    Written,
    Untouched,  // the file is exactly as it was before the save
    Missing,    // there was no file, and none was written
    Damaged,    // written in place, and the old bytes could not be put back
};

// What is at a path, as lstat() sees it: a file written by this program is recognised by it
// later (the same file, neither changed nor replaced since).
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;  // -1: nothing there
    qint64 modifiedNs = 0;
    bool isFile = false;  // a regular file (a symlink is not one)
    bool operator==(const FileStamp&) const = default;
};
FileStamp stampOf(const QString& path);
// The same, following a symlink at path to the file it leads to.
FileStamp stampOfTarget(const QString& path);
// Whether what is at path (as itself, a link not followed) is a regular file of this user's.
bool isOwnRegularFile(const QString& path);

// The user's base folder that the variable names (XDG_STATE_HOME, XDG_CONFIG_HOME), or
// underHome in the home folder (".local/state", ".config") where it is unset or relative, as
// the XDG base directory rules have it.
QString userFolder(const char* variable, const QString& underHome);

// A folder of this user's alone: made (0700, as are the folders missing on its way) when missing,
// and made private when it is this user's real folder. False, changing nothing, when what has that
// name is a link or belongs to someone else.
bool ensurePrivateFolder(const QString& folder);

// Writes a file piece by piece. Normally the bytes go to a temporary file beside it that replaces
// the old one when every byte is on disk. Where that replacement would change the file's owner,
// split its hard links, or cannot be made (no new file can be created in its folder), the file is
// written in place instead: the space the new bytes need beyond the old ones is reserved before
// a byte changes (where the file system can), the old bytes are kept aside (in memory and, with
// a journal folder set, on disk until the new bytes are synced) and put back if the write fails.
// Every byte is checked as it is written: nothing is buffered past a write.
class FileWriter {
public:
    // expected: the file as it was read or last written (its stamp); what is at path then
    // must still be that file (device and inode), else nothing is written. nullptr, or a stamp
    // of nothing: no such check.
    explicit FileWriter(const QString& path, const FileStamp* expected = nullptr);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    bool commit();
    // Gives up: the file stays (or is put back) as it was.
    void cancel();

    Outcome outcome() const { return outcome_; }
    QString errorString() const { return error_; }
    bool writesInPlace() const { return fd_ >= 0; }
    // The file as it is after commit().
    const FileStamp& written() const { return writtenStamp_; }

private:
    enum class Replacement { Open, InPlace, Failed };
    Replacement openReplacement(const struct stat& st);
    void dropReplacement();
    bool sameFile(const struct stat& st) const;
    bool openInPlace();
    bool fail(const QString& reason);
    void restore();

    QString path_;
    QString target_;  // path_, or the file a symlink there leads to
    FileStamp expected_;
    FileStamp identity_;  // what was at path_ when opened
    FileStamp writtenStamp_;
    int temp_ = -1;  // the replacement, beside the file
    QByteArray tempPath_;
    int fd_ = -1;
    QByteArray old_;
    InPlaceJournal journal_;
    qint64 written_ = 0;
    bool existed_ = false;
    Outcome outcome_ = Outcome::Untouched;
    QString error_;
};

// The whole file at once, through a FileWriter.
bool writeFile(const QString& path, QByteArrayView bytes, QString* error,
               Outcome* outcome = nullptr);

// Creates path as a new file holding bytes. Whatever already has that name (a file, a folder, a
// symlink, even a dangling one) is left alone: the call fails with *taken set. On failure the
// reason is in *error and no partial file is left; on success *stamp describes the new file.
bool createNewFile(const QString& path, QByteArrayView bytes, FileStamp* stamp, QString* error,
                   bool* taken);

}  // namespace fileio
