#pragma once

#include <QtGlobal>
#include <functional>

// Page Down and Page Up in a view that does not wrap, worked out in rows: where the view's top
// row and the caret's row go, as QPlainTextEdit moves them, from the rows' heights alone. The
// view can so take many page steps at once and lay out only the page it ends on.
namespace pagesteps {

// The rows of a document as a view shows them.
struct Rows {
    int count = 1;     // rows of the document, at least one
    int maxTop = 0;    // the last row the view can have at its top (the scroll bar's maximum)
    qreal view = 0;    // the view's height
    qreal margin = 0;  // the document's margin, above the first row and below the last
    std::function<qreal(int row)> height;
};

struct Place {
    int top = 0;    // the row at the top of the view
    int caret = 0;  // the caret's row
};

// Where the top of the row is in the view when top is the view's top row (above it: negative).
qreal yOf(const Rows& rows, int top, int row);

// One page step. The view moves by the rows it shows whole; the caret moves a row at least, and
// on to where it stood in the view when the run of page steps began (caretY, the top of its
// row). Down at the last page puts the caret on the last row, up at the first page on the first.
Place down(const Rows& rows, Place from, qreal caretY);
Place up(const Rows& rows, Place from, qreal caretY);

}  // namespace pagesteps
