#pragma once

#include <QByteArray>
#include <QFont>
#include <QList>
#include <QString>
#include <functional>

#include "files/encoding/FileIO.h"
#include "files/encoding/TextEncoding.h"

class QTextDocument;
class TextStore;

// A document's file, apart from any view of it: reading a file into a text store and writing a
// document out, with what a plain text save needs to write back what it read (the format, each
// line's spelling in the file) and the file on disk as last read or written.
//
// Type 0 is rich text, type 1 plain text in the encoding detected on reading, which a plain text
// save writes back with every line's own ending, and every line nobody changed with the bytes it
// was read from. A failure leaves the file on disk as it was (see outcome), and says why.
class TextFile {
public:
    struct Result {
        bool ok = false;
        QString error;
        // Bytes that decoded in no encoding; they are kept and written back unchanged.
        bool damaged = false;
        // What a failed save left on disk.
        fileio::Outcome outcome = fileio::Outcome::Untouched;
        // The characters a plain text save could not write in the file's encoding (nothing was
        // written then); empty otherwise.
        QString unencodable;
    };
    // Where a reading builds its text. make gives a new empty store. A large plain text goes in
    // in pieces: after each, between(the store built so far, the percentage read) runs, and its
    // false (the owner went away, and this object with it) ends the reading at once.
    struct Stores {
        std::function<TextStore*()> make;
        std::function<bool(TextStore*, int)> between;
    };

    // Reads the file into a new store, *built; on success the store holds the whole text. Line
    // by line (plain text only), every line is followed by a line break in the document, the
    // last one included; a break that the file did not have is not written back.
    Result read(const QString& path, int type, bool lineByLine, const Stores& stores,
                TextStore** built);
    // A document kept for recovery: its raw text (paragraphs separated by U+2029) or, when it had
    // formatting, its RTF, with the plain text format of its file, the file's lines and each
    // paragraph's line of the file (used only when there is one for each).
    Result restore(const QString& raw, const QByteArray& rtf, const encoding::TextFormat& format,
                   const encoding::LineSource& lines, const QList<int>& origins,
                   const Stores& stores, TextStore** built);
    // Writes the document to path. With expected, what is at path must still be that file
    // (see fileio::FileWriter); on success OnDisk describes the file written. Rich text without
    // a font of its own is written in base.
    Result save(const QTextDocument& document, const QString& path, int type,
                const fileio::FileStamp* expected, const QFont& base);

    // The file's lines as read.
    const encoding::LineSource& PlainSource() const { return plainSource_; }
    // The next plain text reading decodes in codec, whatever the detection would find.
    void ReadNextIn(const QByteArray& codec) {
        readIn_ = codec;
        onlyIfItDecodes_ = false;
    }
    // The same, as long as no byte order mark says otherwise and the bytes decode in codec (a
    // page's own declaration of its encoding); else as the detection finds.
    void PreferNextIn(const QByteArray& codec) {
        readIn_ = codec;
        onlyIfItDecodes_ = true;
    }
    // From now on a plain text save writes codec (with a byte order mark or not): every line in
    // its new bytes, each keeping its ending.
    void ChangeEncoding(const QByteArray& codec, bool bom);
    // From now on a plain text save ends every line with ending, whatever it was read with.
    void ChangeLineEnding(encoding::LineEnding ending);
    // Whether the lines keep endings of their own (read so, and not changed since): a save
    // writes each back as it was.
    bool KeepsOwnEndings() const;
    encoding::TextFormat PlainFormat = encoding::defaultFormat();
    // The file as the document last read or wrote it; a stamp of nothing when it has none.
    fileio::FileStamp OnDisk;

private:
    // whole: read and detect the whole file before taking any of it.
    Result readPlain(const QString& path, bool lineByLine, const Stores& stores, TextStore** built,
                     bool whole = false);
    // origins: as for plaindocument::fill.
    Result fillPlain(encoding::Decoded decoded, const Stores& stores, TextStore** built,
                     const QList<int>& origins = {});
    Result fillRich(const QByteArray& bytes, const Stores& stores, TextStore** built);

    encoding::LineSource plainSource_;
    QByteArray readIn_;
    bool onlyIfItDecodes_ = false;
};
