#pragma once

#include <QString>

class QTextDocument;

// The program counts a line break as the two characters "\r\n"; a document holds one paragraph
// separator per block (or a line separator between the lines of a group, see linegroups::), and a
// long paragraph in several blocks whose separators are no character of the program's text (see
// paragraphs::). Translations between the two, in O(log n) over the block map.
namespace positions {

// Characters of the program's text, without building it.
int length(const QTextDocument& document);
int toQt(const QTextDocument& document, int programPosition);
int toProgram(const QTextDocument& document, int qtPosition);
// The number of paragraphs (lines of the program's text).
int paragraphCount(const QTextDocument& document);
// The 0-based paragraph that holds the document position.
int paragraphOf(const QTextDocument& document, int qtPosition);
// Where the 0-based paragraph starts (its first piece), as a document position; the last
// paragraph's start for one past the end.
int paragraphStart(const QTextDocument& document, int paragraph);
// A document's raw text (paragraph separators) as the program's text.
QString fromQtText(const QString& raw);
// The raw text of the document from the position on (the whole, or the selected text of a
// cursor that starts there), with separators only between paragraphs.
QString rawText(const QTextDocument& document, QString raw, int from);
QString rawText(const QTextDocument& document);
// The program's text of the whole document.
QString text(const QTextDocument& document);

}  // namespace positions
