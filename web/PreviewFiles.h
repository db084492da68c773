#pragma once

#include <QString>
#include <vector>

#include "files/encoding/FileIO.h"

// The files the HTML preview writes: where a document's preview goes, and exactly which files
// this preview wrote, so that it rewrites and deletes those and nothing else.
//
// A saved document's preview goes into the document's own folder (so that the page's relative
// links resolve), as view.html when no such file is there, else under a fresh name
// (view-2.html, view-3.html...); a file the user or another program put there is never
// overwritten or deleted, nor is a symlink followed. A never-saved document's preview goes into
// the program's folder when it is writable, else into a folder of the user's own.
class PreviewFiles {
public:
    struct Places {
        QString programFolder;
        // Created (mode 0700) when first needed; empty: zephalt-editor in the user's runtime
        // folder, looked up then.
        QString userFolder;
    };
    // The program's folder and the user's runtime folder.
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

    // The folder of the saved document whose preview was written last, ending with "/"; empty
    // until a saved document's preview is written.
    QString ViewFolder;

    static constexpr const char* kFileName = "view.html";

private:
    struct Written {
        QString path;
        fileio::FileStamp stamp;
    };
    QString folderFor(const QString& documentPath) const;
    QString userFolder() const;
    bool ownedNow(const Written& file) const;
    // Forgets files that are no longer as written: they are not this preview's to touch.
    void forgetChanged();

    Places places_;
    std::vector<Written> files_;
};
