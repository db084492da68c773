#pragma once

class QTextCursor;
class QTextDocumentFragment;

// Rich text from outside (a browser's copy, a drop) as the program's text can hold it: lines of
// characters and nothing else. A table's rows become lines, their cells separated by tabs;
// images and other objects are left out; a line break inside a paragraph starts a new line;
// every character keeps its format. The document is left without frames, tables or object
// markers, so that its text is exactly what the control's Text() says.
namespace richpaste {

// Inserts the fragment at the cursor (replacing its selection) as one step of undo.
void insertFlat(QTextCursor& cursor, const QTextDocumentFragment& fragment);

}  // namespace richpaste
