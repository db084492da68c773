#pragma once

#include <QList>
#include <QString>

#include "files/encoding/FileIO.h"

// The preview files a run wrote, kept on disk in the user's state folder for as long as the run
// lives, so that a later run can clear away what a run that was killed left behind. Each run
// has a record file of its own there and holds a lock on it while it lives (the system lets go
// of the lock however the process ends): a record that can be locked belongs to a run that has
// ended. A file it names is removed only while it is still exactly as written (device, inode,
// size and modification time): one that was changed or replaced since is not the preview's.
class PreviewRecord {
public:
    struct Entry {
        QString path;
        fileio::FileStamp stamp;
    };

    // folder: where the records are kept, made (0700) when first needed; empty: no record.
    explicit PreviewRecord(QString folder);
    ~PreviewRecord();
    PreviewRecord(const PreviewRecord&) = delete;
    PreviewRecord& operator=(const PreviewRecord&) = delete;

    // Removes the files that ended runs wrote and that are still as written, and their records.
    // The files of runs still alive, and the record folder when it is not a private folder of
    // this user's, are left alone. Returns the files removed.
    QStringList clearLeftovers();
    // This run's preview files now: the record is rewritten to hold exactly these.
    void keep(const QList<Entry>& entries);

private:
    bool openOwn();

    QString folder_;
    QString ownName_;
    int fd_ = -1;
};
