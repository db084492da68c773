#pragma once

#include <QByteArrayView>
#include <QTextBlock>
#include <QTextCursor>
#include <deque>
#include <functional>

#include "files/encoding/TextEncoding.h"
#include "text/Paragraphs.h"

class QTextDocument;
class TextStore;

// Plain text files in and out of a text document: a block per line of the file, or per group of
// short lines (see linegroups::), each block remembering in its user state the line it was read
// from, so that a save writes every line nobody changed with the bytes it was read from, and
// every line with its own ending.
namespace plaindocument {

// Appends the decoded lines to the (empty) document, a large text in pieces that end at a line
// break; after each piece between(percent done) runs, and may return false to stop there (the
// call then returns false and the document holds only part of the text). With origins (one per
// line of the text), line n came from line origins[n] of the file; else from line n.
bool fill(TextStore* document, const encoding::Decoded& decoded,
          const std::function<bool(int)>& between = {}, const QList<int>& origins = {});

// The same for a file that comes in piece by piece: each piece is whole lines (it ends after a
// break, or at the end of the file), and its first line continues the last line of the piece
// before (empty, after its break). between(characters of the piece done) runs between the parts
// of a piece.
//
// Short lines go in in groups where the file spelled them plainly: lines that end as the
// format does and that encoding their text writes back byte for byte, so that a line that edits
// move within its group, or out of it, is written as it was read. A text that holds a U+2028 of
// its own is not grouped.
class Filler {
public:
    // source (which may grow as pieces come) tells how the file spelled its lines, of which
    // ending is the usual one; origins as for fill().
    explicit Filler(TextStore* document, const encoding::LineSource* source = nullptr,
                    encoding::LineEnding ending = encoding::LineEnding::LF,
                    const QList<int>& origins = {});
    // Whether the text can go into the document as it was begun: a text that holds U+2028
    // cannot go into a document of groups.
    bool takes(QStringView text) const;
    bool append(const QString& text, const std::function<bool(qsizetype)>& between = {});
    // Each text appended goes in four times as much at a time: for a file read in pieces of a
    // few megabytes, each followed by the caller's events.
    void takeWholePieces() { wholePieces_ = true; }

private:
    int originOf(int line) const;
    // The part of the text with the breaks inside groups made separators; firstLine is the
    // line the part begins with, if it begins one. The lines of each block it begins (every
    // line but one going on, and but an empty one after its last break) go to lines_.
    QString grouped(QStringView part, int firstLine, bool beginsLine);

    TextStore* document_;
    QTextCursor cursor_;
    const encoding::LineSource* source_;
    encoding::LineEnding ending_;
    QList<int> origins_;
    // The lines of the blocks that grouped() began and the numbering has not reached yet.
    std::deque<int> lines_;
    bool wholePieces_ = false;
    // The line the next paragraph comes from, and the last block that has its line.
    int line_ = 0;
    QTextBlock numbered_;
};

// Writes the document through sink, a megabyte at a time (from one copy of its text). False when
// sink refuses a piece, or when characters cannot be written in the format: then *unencodable names
// them all, and sink has not been given the rest.
// The pieces of a long line are joined.
bool write(const QTextDocument& document, const encoding::TextFormat& format,
           const encoding::LineSource& source, const std::function<bool(QByteArrayView)>& sink,
           QString* unencodable);

}  // namespace plaindocument
