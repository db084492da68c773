#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

namespace fileio {

// Where in-place writes keep the old bytes of the file they write until the new ones are on
// disk (see FileWriter); empty (the default): nowhere, the old bytes are kept in memory only.
void setInPlaceJournal(const QString& folder);
QString inPlaceJournalFolder();

// The journal of one in-place write, in the journal folder: the file's identity (device, inode,
// birth time), its old bytes, and before each piece is written the pages it changes as they
// will be once it is. So a later start can tell the file as the writer left it, torn anywhere,
// from a file changed or made anew since: it compares every page of the file with the old one
// and with the pages recorded. The journal is held locked while its write goes on.
//
// A process that dies leaves every record it wrote (they precede the bytes they describe); a
// power cut may lose the last ones, and then the file no longer matches and is left as it is.
class InPlaceJournal {
public:
    InPlaceJournal() = default;
    ~InPlaceJournal();
    InPlaceJournal(const InPlaceJournal&) = delete;
    InPlaceJournal& operator=(const InPlaceJournal&) = delete;

    // Starts the journal of a write into the open file fd (named target) whose bytes are old,
    // synced before a byte of the file changes. True without a journal folder (nothing kept);
    // false with the reason, naming the journal's folder.
    bool begin(int fd, const QByteArray& target, const QByteArray& old, QString* error);
    // Before bytes are written at offset at (each piece follows the one before it).
    bool piece(qint64 at, QByteArrayView bytes, QString* error);
    // Before the file is cut to size.
    bool truncating(qint64 size, QString* error);
    // The new bytes are on disk: the journal is done, and goes.
    void committed();
    // The file is as it was before the write: the journal goes.
    void drop();
    // The file could not be put back: the journal stays for the next start.
    void keep();

private:
    bool record(const QByteArray& bytes, QString* error);
    QByteArray pageAfter(qint64 page, qint64 at, QByteArrayView bytes) const;

    int fd_ = -1;
    QByteArray path_;
    QString folder_;
    QByteArray old_;
    // The new bytes of the page the next piece starts in, up to where it starts.
    QByteArray tail_;
};

// What a start found of the in-place writes of runs that died in the middle of them.
struct InPlaceRecovery {
    // Put back as they were before their write.
    QStringList restored;
    // Not put back: the file was changed, replaced or removed since. Its old bytes are in copy
    // (empty when they could not be taken out, and the journal stays for the next start).
    struct Kept {
        QString file;
        QString copy;
        QString journal;
    };
    QList<Kept> kept;
};
// Puts back each file whose write died as that write left it, and drops its journal; the old
// bytes of any other go to a copy of their own in the journal folder. Journals of runs still
// writing are left alone.
InPlaceRecovery recoverInPlaceWrites();

}  // namespace fileio
