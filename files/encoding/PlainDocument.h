#pragma once

#include <QByteArrayView>
#include <QTextBlock>
#include <QTextCursor>
#include <functional>

#include "document/Paragraphs.h"
#include "files/encoding/TextEncoding.h"

class QTextDocument;

// Plain text files in and out of a text document: one block per line of the file, each block
// remembering in its user state the line it was read from, so that a save writes every line
// nobody changed with the bytes it was read from, and every line with its own ending.
namespace plaindocument {

// Appends the decoded lines to the (empty) document, a large text in pieces that end at a line
// break; after each piece between(percent done) runs, and may return false to stop there (the
// call then returns false and the document holds only part of the text).
bool fill(QTextDocument* document, const encoding::Decoded& decoded,
          const std::function<bool(int)>& between = {});

// The same for a file that comes in piece by piece: each piece is whole lines (it ends after a
// break, or at the end of the file), and its first line continues the last line of the piece
// before (empty, after its break). between(characters of the piece done) runs between the parts
// of a piece.
class Filler {
public:
    explicit Filler(QTextDocument* document);
    bool append(const QString& text, const std::function<bool(qsizetype)>& between = {});

private:
    QTextDocument* document_;
    QTextCursor cursor_;
    // The line the next paragraph comes from, and the last block that has its line.
    int line_ = 0;
    QTextBlock numbered_;
};

// Writes the document through sink, a megabyte at a time (from one copy of its text). False when
// sink refuses a piece, or when characters cannot be written in the format: then *unencodable names
// them all, and sink has not been given the rest.
// The pieces of a long line are joined; pieces, where the document's layout keeps them, saves
// looking at every block's format.
bool write(const QTextDocument& document, const encoding::TextFormat& format,
           const encoding::LineSource& source, const std::function<bool(QByteArrayView)>& sink,
           QString* unencodable, const paragraphs::Index* pieces = nullptr);

}  // namespace plaindocument
