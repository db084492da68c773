#include "document/PageSteps.h"

#include <algorithm>

namespace pagesteps {

qreal yOf(const Rows& rows, int top, int row) {
    qreal y = top == 0 ? rows.margin : 0;
    for (int i = top; i < row; ++i) {
        y += rows.height(i);
    }
    for (int i = row; i < top; ++i) {
        y -= rows.height(i);
    }
    return y;
}

Place down(const Rows& rows, Place from, qreal caretY) {
    const int last = rows.count - 1;
    // The rows shown whole: the first one that is not comes to the top.
    const qreal room = rows.view - (from.top == 0 ? rows.margin : 0);
    qreal used = 0;
    int row = from.top;
    while (row <= last && used + rows.height(row) <= room) {
        used += rows.height(row);
        ++row;
    }
    Place to = from;
    if (row > last) {
        if (used + rows.margin <= room) {
            // The last page is shown whole, its margin too: only the caret moves, to the last row.
            to.caret = last;
            return to;
        }
        row = last;
    }
    to.top = std::min(row, rows.maxTop);
    if (to.caret < last) {
        ++to.caret;
        for (qreal y = yOf(rows, to.top, to.caret); y < caretY && to.caret < last; ++to.caret) {
            y += rows.height(to.caret);
        }
    }
    return to;
}

Place up(const Rows& rows, Place from, qreal caretY) {
    Place to = from;
    if (from.top == 0) {
        caretY = 0;  // the first page: the caret goes up to the first row
    } else {
        // The first row from which the rows down to the top fit in the view, at least one row up.
        int row = from.top;
        qreal used = 0;
        while (row > 0 && used + rows.height(row - 1) <= rows.view) {
            --row;
            used += rows.height(row);
        }
        to.top = std::min(row == from.top ? row - 1 : row, rows.maxTop);
    }
    if (to.caret > 0) {
        --to.caret;
        for (qreal y = yOf(rows, to.top, to.caret); y > caretY && to.caret > 0;) {
            --to.caret;
            y -= rows.height(to.caret);
        }
    }
    return to;
}

}  // namespace pagesteps
