// The rows of a long paragraph that run on across two of its pieces while lines wrap (see
// ParagraphLayout): such a row is the last line of one piece and the first line of the next,
// counted in the next. The base hits a point in the block whose rectangle holds it, so the
// row's start is found here; it paints from the top block on, so a row that the top block
// continues has its start painted here.
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include "document/ParagraphLayout.h"
#include "document/RichTextControl.h"

int RichTextControl::positionAt(const QPoint& point) const {
    const QTextCursor hit = cursorForPosition(point);
    if (!wraps() || hit.position() != hit.block().position() ||
        !layout()->continuesRow(hit.block())) {
        return hit.position();
    }
    // At the start of a piece whose first row runs on from the piece before: a point left of
    // it, on that row, is on the last line of the piece before.
    const QRect first = cursorRect(hit);
    if (point.x() >= first.left() || point.y() < first.top() || point.y() > first.bottom()) {
        return hit.position();
    }
    const QTextBlock before = hit.block().previous();
    const QTextLayout* lines = before.layout();
    const QTextLine last = lines->lineAt(lines->lineCount() - 1);
    return before.position() + last.xToCursor(point.x() - contentOffset().x());
}

void RichTextControl::followPointer(const QPoint& point, bool extend) {
    const int at = positionAt(point);
    if (at == cursorForPosition(point).position()) {
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.setPosition(at, extend ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    setTextCursor(cursor);
}

void RichTextControl::mouseMoveEvent(QMouseEvent* event) {
    QPlainTextEdit::mouseMoveEvent(event);
    if (event->buttons() & Qt::LeftButton && wraps()) {
        followPointer(event->position().toPoint(), true);
    }
}

void RichTextControl::paintEvent(QPaintEvent* event) {
    const QTextBlock top = firstVisibleBlock();
    if (layout()->colours()) {
        // The blocks in view with the colours the text now gives them (a change above them may
        // have changed theirs).
        // (Colours change no block's height: the blocks in view stay those.)
        if (wraps() && layout()->continuesRow(top)) {
            layout()->colour(top.previous());  // the start of the top row
        }
        const auto [first, last] = shownBlocks();
        for (QTextBlock block = first; block.isValid(); block = block.next()) {
            layout()->colour(block);
            if (block == last) {
                break;
            }
        }
    }
    paintMarks();
    QPlainTextEdit::paintEvent(event);
    paintBlanks();
    if (!wraps() || !layout()->continuesRow(top)) {
        return;
    }
    const QTextBlock before = top.previous();
    QTextLayout* lines = before.layout();
    const QTextLine last = lines->lineAt(lines->lineCount() - 1);
    const QRectF row(0, contentOffset().y(), viewport()->width(), last.height());
    if (row.bottom() <= 0) {
        return;  // the top block's first row is above the view
    }
    // The last line of the piece before, where the top block's first row is, with what the
    // base would paint on it: the selections and the caret.
    const QPointF offset = contentOffset() - QPointF(0, last.y());
    const QAbstractTextDocumentLayout::PaintContext context = getPaintContext();
    QList<QTextLayout::FormatRange> selections;
    const int start = before.position();
    const int length = before.length();
    for (const QAbstractTextDocumentLayout::Selection& selection : context.selections) {
        const int from = selection.cursor.selectionStart() - start;
        const int to = selection.cursor.selectionEnd() - start;
        if (from < length && to > 0 && to > from) {
            QTextLayout::FormatRange range;
            range.start = from;
            range.length = to - from;
            range.format = selection.format;
            selections.append(range);
        }
    }
    QPainter painter(viewport());
    painter.setClipRect(row.intersected(QRectF(event->rect())));
    painter.setPen(context.palette.text().color());
    lines->draw(&painter, offset, selections, row);
    const int caret = context.cursorPosition - start;
    if (caret >= last.textStart() && caret < length) {
        lines->drawCursor(&painter, offset, caret, cursorWidth());
    }
}

void RichTextControl::SetMarks(const Occurrences& find) {
    if (!marks_ && !find) {
        return;
    }
    marks_ = find;
    viewport()->update();
}

std::pair<QTextBlock, QTextBlock> RichTextControl::shownBlocks() const {
    const QTextBlock top = firstVisibleBlock();
    if (!top.isValid()) {
        return {};
    }
    QTextBlock last = top;
    const qreal bottom = viewport()->height();
    for (qreal y = blockRectangle(top).top(); last.next().isValid();) {
        y += layout()->blockBoundingRect(last).height();
        if (y > bottom) {
            break;
        }
        last = last.next();
    }
    return {top, last};
}

void RichTextControl::SetBlanksShown(bool shown) {
    if (shown != blanksShown_) {
        blanksShown_ = shown;
        viewport()->update();
    }
}

void RichTextControl::paintBlanks() {
    if (!blanksShown_) {
        return;
    }
    // A full-width space as a square inside its cell, a tab as an arrow at its start, in a
    // colour between the text's and the base's.
    const auto [top, last] = shownBlocks();
    if (!top.isValid()) {
        return;
    }
    QPainter painter(viewport());
    QColor pen = palette().color(QPalette::Text);
    pen.setAlphaF(0.35);
    painter.setPen(QPen(pen, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    for (QTextBlock block = top; block.isValid(); block = block.next()) {
        const QString text = block.text();
        const QTextLayout* lines = block.layout();
        const QPointF origin = blockRectangle(block).topLeft();
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c != QChar(0x3000) && c != u'\t') {
                continue;
            }
            const QTextLine line = lines->lineForTextPosition(int(i));
            if (!line.isValid()) {
                continue;
            }
            const qreal x1 = line.cursorToX(int(i));
            const qreal x2 = line.cursorToX(int(i) + 1);
            const QRectF cell(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                              std::abs(x2 - x1), line.height());
            if (c == QChar(0x3000)) {
                const qreal side = std::min(cell.width(), cell.height()) * 0.6;
                painter.drawRect(
                    QRectF(cell.center() - QPointF(side / 2, side / 2), QSizeF(side, side)));
            } else {
                const qreal y = cell.center().y();
                const qreal length = std::min<qreal>(cell.width() - 2, line.height() * 0.8);
                const qreal head = length / 3;
                const QPointF from(cell.left() + 1, y);
                const QPointF to(cell.left() + 1 + length, y);
                painter.drawLine(from, to);
                painter.drawLine(to, to - QPointF(head, head));
                painter.drawLine(to, to + QPointF(-head, head));
            }
        }
        if (block == last) {
            break;
        }
    }
}

void RichTextControl::paintMarks() {
    if (!marks_) {
        return;
    }
    // The blocks in view, and the program's text over them.
    const auto [top, last] = shownBlocks();
    if (!top.isValid()) {
        return;
    }
    constexpr int kMostMarks = 10000;
    const int from = toProgramPosition(top.position());
    const int to = toProgramPosition(last.position() + last.length() - 1) + 1;
    const QList<std::pair<int, int>> found = marks_(CachedText(), from, to);
    QPainter painter(viewport());
    const bool dark = palette().color(QPalette::Base).lightnessF() < 0.5;
    const QColor marker = dark ? QColor(190, 150, 0, 120) : QColor(255, 214, 0, 140);
    for (const auto& [start, length] : found.mid(0, kMostMarks)) {
        const int qtStart = toQtPosition(start);
        const int qtEnd = toQtPosition(start + length);
        for (QTextBlock block = document()->findBlock(qtStart);
             block.isValid() && block.position() < qtEnd; block = block.next()) {
            const QTextLayout* lines = block.layout();
            const QPointF origin = blockRectangle(block).topLeft();
            const int a = std::max(qtStart, block.position()) - block.position();
            const int b = std::min(qtEnd, block.position() + block.length() - 1) - block.position();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const int lineEnd = line.textStart() + line.textLength();
                if (b <= line.textStart() || a >= lineEnd) {
                    continue;
                }
                const qreal x1 = line.cursorToX(std::max(a, line.textStart()));
                const qreal x2 = line.cursorToX(std::min(b, lineEnd));
                painter.fillRect(QRectF(origin.x() + std::min(x1, x2), origin.y() + line.y(),
                                        std::abs(x2 - x1), line.height()),
                                 marker);
            }
        }
    }
}

void RichTextControl::fitScrollRange() {
    if (!wraps() || layout()->pieces().count() == 0 || centerOnScroll()) {
        return;
    }
    // The rows that fit above the document's end, as the base counts them, each row once.
    const qreal room = viewport()->height() - document()->documentMargin() - 1;
    qreal height = 0;
    int rows = 0;
    for (QTextBlock block = document()->lastBlock(); block.isValid(); block = block.previous()) {
        if (!block.isVisible()) {
            continue;
        }
        height += layout()->blockBoundingRect(block).height();
        const int count = block.lineCount();
        if (height > room) {
            int line = 0;
            while (line < count &&
                   block.layout()->lineAt(line).naturalTextRect().top() < height - room) {
                ++line;
            }
            rows += count - line;
            break;
        }
        rows += count;
    }
    const int maximum = std::max(0, document()->lineCount() - rows);
    if (verticalScrollBar()->maximum() != maximum) {
        verticalScrollBar()->setMaximum(maximum);
    }
}
