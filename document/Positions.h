#pragma once

#include <QString>

class QTextDocument;

// The program counts a line break as the two characters "\r\n"; a document holds one paragraph
// separator per block. Translations between the two, in O(log n) over the block map.
namespace positions {

// Characters of the program's text, without building it.
int length(const QTextDocument& document);
int toQt(const QTextDocument& document, int programPosition);
int toProgram(const QTextDocument& document, int qtPosition);
// A document's raw text (paragraph separators) as the program's text.
QString fromQtText(const QString& raw);
// The program's text of the whole document.
QString text(const QTextDocument& document);

}  // namespace positions
