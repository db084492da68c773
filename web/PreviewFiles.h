#pragma once

#include <QString>

#include "files/encoding/FileIO.h"
#include "web/PreviewRecord.h"

// The files the HTML preview writes: where a document's preview goes, and exactly which files
// this preview wrote, so that it rewrites and deletes those and nothing else.
//
// A saved document's preview goes into the document's own folder (so that the page's relative
// links resolve), as view.html when no such file is there, else under a fresh name
// (view-2.html, view-3.html...); a file the user or another program put there is never
// overwritten or deleted, nor is a symlink followed. A never-saved document's preview goes into
// the program's folder when it is writable, else into a folder of the user's own. Only the
// latest preview is kept: writing one removes the one before, wherever it was. What a run that
// was killed left behind is removed at the first preview of a later run (see PreviewRecord).
class PreviewFiles {
public:
    struct Places {
        QString programFolder;
        // Created (mode 0700) when first needed; empty: zephalt-editor in the user's runtime
        // folder, looked up then.
        QString userFolder;
        // Where the record of the files written is kept (see PreviewRecord); empty: none.
        QString recordFolder;
    };
    // The program's folder, the user's runtime folder, and the record in the user's state
    // folder.
    static Places defaultPlaces();

    explicit PreviewFiles(Places places);
    ~PreviewFiles();
    PreviewFiles(const PreviewFiles&) = delete;
    PreviewFiles& operator=(const PreviewFiles&) = delete;

    // Writes text as the preview of the document saved at documentPath (empty: never saved), in
    // UTF-8 with a BOM and a CR LF after the text. Returns the file written, or an empty string
    // with the file that could not be written in *failedPath and the reason in *error.
    QString write(const QString& documentPath, const QString& text, QString* failedPath,
                  QString* error);

    // Deletes every file written that is still as written.
    void removeAll();
    // The files removed because a run that ended had left them, at the first write.
    const QStringList& leftoversRemoved() const { return leftovers_; }

    // The folder of the saved document whose preview was written last, ending with "/"; empty
    // until a saved document's preview is written.
    QString ViewFolder;

    static constexpr const char* kFileName = "view.html";

private:
    using Written = PreviewRecord::Entry;
    QString folderFor(const QString& documentPath) const;
    QString userFolder() const;
    bool ownedNow(const Written& file) const;
    // Forgets files that are no longer as written: they are not this preview's to touch.
    void forgetChanged();
    // Deletes every file written that is still as written, leaving the record to the caller.
    void removeWritten();

    Places places_;
    QList<Written> files_;
    PreviewRecord record_;
    bool leftoversCleared_ = false;
    QStringList leftovers_;
};
