#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QTextBlockFormat>
#include <vector>

class QTextBlock;
class QTextCursor;
class QTextDocument;

// How a document holds a paragraph of tens of thousands of characters or more (a minified page,
// script or style sheet is one such line): in several blocks of a few thousand characters each.
// Qt shapes, lays out, paints and moves the caret through a whole block at a time, so one block
// of megabytes would cost megabytes at every key press and every blink of the caret.
//
// Every block after the first piece of a paragraph carries a mark in its block format. The mark
// is part of the document, so undo, redo and copies within it keep it. The program's text, its
// positions and its files know no pieces: a boundary between two pieces is no character of the
// text. Without wrapping each piece shows on a row of its own (the keys take the rows as one
// line); while lines wrap, the rows run on across pieces (see ParagraphLayout).
namespace paragraphs {

// Paragraphs longer than kLong characters are cut into pieces of at most kPiece. A row costs
// what it holds at every repaint, even off screen to the right: with pieces of 512 a key press
// in a line of 10 MB repaints in about 4 ms, as in a file of short lines, and the caret's blink
// costs what it costs there (measured: 1024 took 7 ms, 4096 kept the processor busy).
constexpr qsizetype kLong = 8 * 1024;
constexpr qsizetype kPiece = 512;

// Whether the block continues the paragraph of the block before it.
bool continues(const QTextBlock& block);
// The format with the mark set (a continuing piece) or cleared (a paragraph of its own).
QTextBlockFormat marked(QTextBlockFormat format, bool continuation);

// The first block of the paragraph that holds the block.
QTextBlock paragraphStart(QTextBlock block);
// The text of the paragraph that starts at *block, which moves on to the paragraph's last piece.
QString paragraphText(QTextBlock* block);

// Offsets into text where a new piece begins, ascending, for every paragraph of text longer than
// kLong. The breaks between paragraphs are those QTextCursor::insertText takes: "\r\n", '\r',
// '\n' and U+2029. A piece ends, where its second half has one, after the last end of a
// statement, rule, tag or sentence (";", "}", ">", "。"), else after the last blank or comma, so
// that its rows break where a reader would; and never inside a character (a surrogate pair, a
// base and its marks, a joined pair).
// (longLine and piece stand for kLong and kPiece where a store has sizes of its own.)
QList<qsizetype> cuts(QStringView text, qsizetype longLine = kLong, qsizetype piece = kPiece);

// Inserts text at the cursor in place of its selection, as one step of undo, with a piece
// boundary before text[c] for each c of cutsInText (ascending). Every break in text is a
// paragraph of its own, also where the cursor stands in a continuing piece.
void insert(QTextCursor& cursor, QStringView text, const QList<qsizetype>& cutsInText);
// The same, cutting the long paragraphs of text.
void insert(QTextCursor& cursor, QStringView text);

// Cuts every long paragraph of the document (a document read from a rich text file), in one step
// of undo.
void cutLong(QTextDocument* document);

// Where a document's pieces start, kept as the document changes.
class Index {
public:
    // The document changed as QTextDocument::contentsChange reports it.
    void changed(const QTextDocument& document, int from, int removed, int added);
    // The number of continuing blocks that start at or before the position.
    int upTo(int position) const;
    int count() const { return int(starts_.size()); }
    // The positions where continuing blocks start, ascending.
    const std::vector<int>& starts() const { return starts_; }

private:
    bool continues(const QTextBlock& block);

    std::vector<int> starts_;
    // Whether each block format of the document marks a piece, by its index: the formats of a
    // document only grow until it is cleared, which changes the whole document.
    QHash<int, bool> marks_;
};

// The raw text between two positions of a document (QTextDocument::toRawText, or the selected
// text of a cursor over the same range) with U+2029 left only between paragraphs.
QString join(QString raw, int from, const Index& index);

}  // namespace paragraphs
