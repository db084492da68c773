#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTextCharFormat>

class QFont;
class QTextBlock;
class QTextDocument;

// Rich text as WordPad and word processors write it, over QTextDocument.
namespace rtf {

// Replaces the document's content with the RTF. On failure (not RTF, damaged or hostile input)
// returns false with the reason and leaves the document empty.
bool read(const QByteArray& data, QTextDocument* document, QString* error);

// The document as RTF: a font table, a colour table, one group per run of equal formatting,
// paragraphs with their alignment. Non-ASCII characters are written as \uN with their CP932
// bytes as the fallback for readers without Unicode.
QByteArray write(const QTextDocument& document);
// The same with the font of the text that has none of its own (the document's default font by
// the above; a view may show the document in another).
QByteArray write(const QTextDocument& document, const QFont& base);

// A document's paragraphs and runs of equal formatting, taken out of it (in a few milliseconds a
// megabyte: the formats are shared), so that its RTF can be written on another thread.
struct Runs {
    struct Run {
        int start;  // in its block's text
        int length;
        QTextCharFormat format;
    };
    struct Block {
        QString text;
        Qt::Alignment alignment;
        bool continues;  // a later piece of a long paragraph
        QList<Run> runs;
    };
    QList<Block> blocks;
    bool groups = false;  // the blocks hold groups of lines, apart by U+2028
};
Runs runsOf(const QTextDocument& document);
Runs::Block runsOf(const QTextBlock& block);
QByteArray write(const Runs& runs, const QFont& base);

}  // namespace rtf
