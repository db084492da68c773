#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <optional>

#include "files/encoding/TextEncoding.h"

// Unsaved work kept on disk until it is saved or given up: one snapshot per changed document, in
// a folder of this run's own under the user's state folder. The run holds a lock on its folder
// for as long as it lives (the system lets go of it however the process ends), so that a later
// start can tell the snapshots of a run that ended without saving from those of one still
// running.
class Recovery : public QObject {
    Q_OBJECT
public:
    struct Snapshot {
        QString key;  // the document's key in its run
        QString caption;
        QString fileName;  // "" for an untitled document
        encoding::TextFormat format;
        // The document's text as it holds it: paragraphs separated by U+2029.
        QString text;
        // Its formatting as RTF; empty for a document without any.
        QByteArray rtf;
        // How its file's lines were written (their endings and spellings), and for each
        // paragraph the line of the file it came from (empty: one after the other), so that a
        // restored document writes back what nobody changed as an opened one does.
        encoding::LineSource lines;
        QList<int> origins;
        bool operator==(const Snapshot&) const = default;
    };

    // $XDG_STATE_HOME/zephalt-editor, by default ~/.local/state/zephalt-editor.
    static QString defaultRoot();

    explicit Recovery(const QString& root = defaultRoot(), int delayMs = 2000);
    ~Recovery();
    Recovery(const Recovery&) = delete;
    Recovery& operator=(const Recovery&) = delete;

    // How long after a document's last change its snapshot is written.
    int delayMs() const { return delayMs_; }

    // Replaces the document's snapshot, atomically, on a thread of its own: writing a large text
    // does not hold up the window. False with the reason when there is nowhere to write it.
    // finish, when given, completes the snapshot on that thread (from data taken out of the
    // document: joining its text, writing its RTF, which take long for a large document).
    bool save(Snapshot snapshot, QString* error, std::function<void(Snapshot&)> finish = {});
    void remove(const QString& key);
    // This run's snapshots, once every write asked for so far is done.
    QList<Snapshot> snapshots() const;

    // The snapshots of runs that have ended, oldest first. Their folders are taken over (locked)
    // until dropOrphans() deletes them, so that no other start offers them too.
    QList<Snapshot> takeOrphans();
    void dropOrphans();
    // The snapshots takeOrphans() found damaged (a field out of its range, a length that is not
    // what it says): kept on disk under these names, which no start reads again.
    const QStringList& damagedSnapshots() const { return damaged_; }

    // A snapshot's bytes, read back; nothing when a field is out of its range, a length is not
    // what it says, or it is of another version.
    static std::optional<Snapshot> parse(const QByteArray& bytes);

signals:
    // Snapshots cannot be kept in folder, for reason: the folder is refused (a link, another
    // user's) or cannot be made, or a snapshot could not be written (a full disk). Said once,
    // until a snapshot is written again.
    void keepingFailed(const QString& folder, const QString& reason);

private:
    bool ensureFolder(QString* error);
    void reported(bool kept, const QString& folder, const QString& reason);
    static QString fileFor(const QString& folder, const QString& key);
    // The snapshots in folder that can be read; their file names in *readFiles. Those that
    // cannot are renamed, and listed in *damaged.
    static QList<Snapshot> read(const QString& folder, QStringList* readFiles,
                                QStringList* damaged = nullptr);

    QString root_;
    int delayMs_;
    QString folder_;
    int lock_ = -1;
    struct Taken {
        QString folder;
        int lock;
        QStringList files;  // the snapshots read from it
    };
    QList<Taken> orphans_;
    QStringList damaged_;
    bool down_ = false;
    // One thread, so that writes and removals happen in the order they were asked for.
    mutable QThreadPool writer_;
};
