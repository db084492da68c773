/*
 * Turns a rich fragment into lines of formatted text in two passes. insertFlat first puts the
 * fragment into a scratch document, and a Flattener walks that document's frames, tables and
 * blocks into a list of lines, each made of pieces with their formats. The lines are then replayed
 * at the target cursor, so the frames and tables stay behind in the scratch document. During the
 * walk the last line of the list is the one being written, and each step appends there.
 */
#include "document/RichPaste.h"

#include <QList>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include "text/Paragraphs.h"

namespace richpaste {

namespace {

struct Piece {
    QString text;
    QTextCharFormat format;
};
using Line = QList<Piece>;

// Characters a document takes for structure or objects rather than text.
bool isMarker(QChar c) {
    return c == QChar::ObjectReplacementCharacter || c.unicode() == 0xFDD0 ||
           c.unicode() == 0xFDD1 || c.unicode() == 0xFDEF || c == QChar::ParagraphSeparator;
}

class Flattener {
public:
    // Starts with one empty line and never shrinks during the walk, so current() has a line to
    // return.
    QList<Line> lines{Line{}};

    void frame(QTextFrame* frame) {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextFrame* child = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(child)) {
                    this->table(table);
                } else {
                    this->frame(child);
                }
            } else {
                block(it.currentBlock());
                newLine();
            }
        }
    }

private:
    Line& current() { return lines.last(); }

    // Does nothing while the current line has no pieces, so calls in a row leave no blank lines;
    // empty paragraphs vanish for the same reason.
    void newLine() {
        if (!current().isEmpty()) {
            lines.append(Line{});
        }
    }

    void table(QTextTable* table) {
        newLine();
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                // cellAt() returns a spanning cell for each grid position it covers, so only its
                // top-left position passes the test. With a cell over columns 0 and 1, column 1
                // adds neither text nor tab, and column 2 adds one tab.
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column) {
                    continue;  // covered by a spanning cell
                }
                if (column > 0) {
                    current().append({QStringLiteral("\t"), QTextCharFormat()});
                }
                this->cell(cell);
            }
            newLine();
        }
    }

    // A cell's paragraphs (and anything nested in it) on the row's line, a space apart.
    void cell(const QTextTableCell& cell) {
        bool wrote = false;
        const auto separate = [&] {
            if (wrote) {
                current().append({QStringLiteral(" "), QTextCharFormat()});
            }
            wrote = true;
        };
        for (auto it = cell.begin(); !it.atEnd(); ++it) {
            if (QTextFrame* nested = it.currentFrame()) {
                // A table in a cell: its text, plain, on the same line.
                Flattener inner;
                // A walk of its own keeps the nested lines from breaking the row. frame() takes
                // even a table passed to it as a plain frame, so cells holding a and b become two
                // lines, joined as "a b " and trimmed to "a b".
                inner.frame(nested);
                QString text;
                for (const Line& line : inner.lines) {
                    for (const Piece& piece : line) {
                        text += piece.text;
                    }
                    text += u' ';
                }
                text = text.replace(u'\t', u' ').simplified();
                if (!text.isEmpty()) {
                    separate();
                    current().append({text, QTextCharFormat()});
                }
                continue;
            }
            const QTextBlock block = it.currentBlock();
            // A block's length counts its separator: an empty paragraph has length 1 and adds no
            // space.
            if (block.length() > 1) {
                separate();
                for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
                    appendText(piece.fragment(), false);
                }
            }
        }
    }

    void block(const QTextBlock& block) {
        for (auto piece = block.begin(); !piece.atEnd(); ++piece) {
            appendText(piece.fragment(), true);
        }
    }

    void appendText(const QTextFragment& fragment, bool breaks) {
        if (fragment.charFormat().isImageFormat()) {
            return;
        }
        QString text;
        for (const QChar c : fragment.text()) {
            if (c == QChar::LineSeparator || c == u'\n') {
                if (breaks) {
                    flushInto(text, fragment.charFormat());
                    // Unlike newLine(), this adds a line even after an empty one, so two breaks in
                    // a row keep the blank line between them.
                    lines.append(Line{});
                } else {
                    text += u' ';
                }
            } else if (!isMarker(c)) {
                text += c;
            }
        }
        flushInto(text, fragment.charFormat());
    }

    void flushInto(QString& text, const QTextCharFormat& format) {
        // Empty pieces are never stored, because newLine() takes a line for empty only when it has
        // no pieces.
        if (!text.isEmpty()) {
            current().append({text, format});
            text.clear();
        }
    }
};

}  // namespace

void insertFlat(QTextCursor& cursor, const QTextDocumentFragment& fragment) {
    QTextDocument scratch;
    QTextCursor(&scratch).insertFragment(fragment);
    Flattener flat;
    flat.frame(scratch.rootFrame());
    // An empty fragment keeps its single empty line: nothing is inserted, but the selection is
    // still removed.
    if (flat.lines.size() > 1 && flat.lines.last().isEmpty()) {
        flat.lines.removeLast();  // the end of the last paragraph
    }
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    for (qsizetype n = 0; n < flat.lines.size(); ++n) {
        // Breaks go between lines: the first line joins the text before the cursor, and three
        // lines add two blocks.
        if (n > 0) {
            // A paragraph of its own, also where the cursor stands in a piece of a long one.
            cursor.insertBlock(paragraphs::marked(cursor.blockFormat(), false));
        }
        for (const Piece& piece : flat.lines[n]) {
            cursor.insertText(piece.text, piece.format);
        }
    }
    cursor.endEditBlock();
}

}  // namespace richpaste
