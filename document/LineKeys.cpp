/*
 * Carries out caret keys by line and word where a text block need not be a line: it may hold
 * several lines, or be one piece of a longer one. Each key method returns false to leave the key
 * to its caller, and otherwise acts on the cursor it is given and returns true. Word keys are
 * replayed in a small separate editor loaded with the text nearby, and the result is mapped back
 * through a list of runs. Keys for unwrapped lines work from the line's range, those for wrapped
 * text from rows joined out of neighbouring blocks' layout lines. Both kinds of vertical move
 * share one remembered x.
 */
#include "document/LineKeys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>

#include "document/ParagraphLayout.h"
#include "text/LineGroups.h"
#include "text/Paragraphs.h"

namespace {
int blockEnd(const QTextBlock& block) {
    // A block's length counts its break, so this is the position after its last character, still
    // inside the block.
    return block.position() + block.length() - 1;
}

// Up or Down with no line or row there: as the base does, a selection goes on to the
// document's end, and the caret stays. The key is taken.
bool noLineThere(QTextCursor& cursor, bool down, QTextCursor::MoveMode mode) {
    if (mode == QTextCursor::KeepAnchor) {
        cursor.movePosition(down ? QTextCursor::End : QTextCursor::Start, mode);
    }
    return true;
}
}  // namespace

LineKeys::Span LineKeys::lineAt(const QTextDocument& document, int position) {
    QTextBlock block = document.findBlock(position);
    if (!block.isValid()) {
        block = document.lastBlock();
    }
    if (linegroups::grouped(document)) {
        const QString text = block.text();
        if (text.contains(QChar::LineSeparator)) {
            const qsizetype offset =
                std::clamp<qsizetype>(position - block.position(), 0, text.size());
            // The test for 0 is needed because lastIndexOf takes a start of -1 as the last
            // character and would search the whole text. Without a separator before the offset it
            // returns -1, and the + 1 makes that the block's start.
            const qsizetype start =
                offset > 0 ? text.lastIndexOf(QChar::LineSeparator, offset - 1) + 1 : 0;
            // A position on a separator belongs to the line before it. In a block at 0 with "ab",
            // a separator and "cd", position 2 gives 0 to 2 and position 3 gives 3 to 5.
            const qsizetype end = text.indexOf(QChar::LineSeparator, offset);
            return {block.position() + int(start),
                    block.position() + int(end < 0 ? text.size() : end)};
        }
    }
    QTextBlock last = block;
    while (paragraphs::continues(last.next())) {
        last = last.next();
    }
    return {paragraphs::paragraphStart(block).position(), blockEnd(last)};
}

LineKeys::Window LineKeys::around(const QTextDocument& document, int position) {
    Window window;
    const auto add = [&](int from, int to) {
        // Split at the blocks' ends: a boundary between pieces is no character of the twin.
        while (from <= to) {
            // An empty range still passes the loop once and leaves a run of length 0, so an empty
            // line has a place to map to and from. Pieces at 10 to 13 and 14 to 17 become two runs
            // of 3 that touch in the twin, the break at 13 being left out.
            const QTextBlock block = document.findBlock(from);
            const int end = std::min(to, blockEnd(block));
            window.runs.push_back({from, end - from, int(window.text.size())});
            window.text += block.text().mid(from - block.position(), end - from);
            from = end + 1;
        }
    };
    const Span line = lineAt(document, position);
    // The piece of the position and the pieces on either side of it.
    const QTextBlock block = document.findBlock(std::min(position, line.end));
    int from = block.position();
    int to = blockEnd(block);
    // Only one piece on either side is taken, so a very long line does not have to be copied whole
    // for each key.
    if (from > line.start) {
        from = block.previous().position();
    }
    if (to < line.end) {
        to = blockEnd(block.next());
    }
    if (line.start > 0) {
        const Span before = lineAt(document, line.start - 1);
        // line.start - 1 is the break of the line before, so the lookup gives that line; of its
        // pieces only the last is added.
        add(std::max(before.start, document.findBlock(before.end).position()), before.end);
        window.text += u'\n';
    }
    add(std::max(from, line.start), std::min(to, line.end));
    // The last line ends at characterCount() - 1, the final break, so nothing is added after it.
    if (line.end + 1 < document.characterCount()) {
        const Span after = lineAt(document, line.end + 1);
        window.text += u'\n';
        add(after.start, std::min(after.end, blockEnd(document.findBlock(after.start))));
    }
    return window;
}

int LineKeys::Window::toTwin(int qtPosition) const {
    for (const Run& run : runs) {
        // Both ends count as inside, so the end of one piece and the start of the next, two
        // positions in the document, give the same one in the twin.
        if (qtPosition >= run.qt && qtPosition <= run.qt + run.length) {
            return run.twin + qtPosition - run.qt;
        }
    }
    return qtPosition < runs.front().qt ? 0 : int(text.size());
}

int LineKeys::Window::toQt(int twinPosition) const {
    for (size_t i = 0; i < runs.size(); ++i) {
        const Run& run = runs[i];
        const int end = run.twin + run.length;
        // The end of a piece is the start of the next one: the next one takes it.
        const bool nextTakes = i + 1 < runs.size() && runs[i + 1].twin == end;
        if (twinPosition < end || (twinPosition == end && !nextTakes)) {
            return run.qt + std::max(0, twinPosition - run.twin);
        }
    }
    return runs.back().qt + runs.back().length;
}

QPlainTextEdit& LineKeys::twin(const Window& window) {
    if (!twin_) {
        twin_ = std::make_unique<QPlainTextEdit>();
        twin_->setLineWrapMode(QPlainTextEdit::NoWrap);
        // The text is replaced at each use, so an undo history would serve nothing.
        twin_->document()->setUndoRedoEnabled(false);
    }
    twin_->setPlainText(window.text);
    return *twin_;
}

bool LineKeys::wordKey(QTextCursor& cursor, QKeyEvent* event, bool editable) {
    const bool move =
        event == QKeySequence::MoveToNextWord || event == QKeySequence::MoveToPreviousWord ||
        event == QKeySequence::SelectNextWord || event == QKeySequence::SelectPreviousWord;
    const bool erase =
        event == QKeySequence::DeleteStartOfWord || event == QKeySequence::DeleteEndOfWord;
    // A selection is deleted whole, as the base does it.
    if (!move && !(erase && editable && !cursor.hasSelection())) {
        return false;
    }
    const QTextDocument& document = *cursor.document();
    const Window window = around(document, cursor.position());
    QPlainTextEdit& plain = twin(window);
    QTextCursor there(plain.document());
    // The twin's caret starts without a selection even if the cursor has one. Only the position
    // reached is read back, and KeepAnchor below holds the real anchor.
    there.setPosition(window.toTwin(cursor.position()));
    plain.setTextCursor(there);
    // The twin gets a copy, so whether it accepts or ignores the key does not show on the caller's
    // event.
    QKeyEvent copy(event->type(), event->key(), event->modifiers(), event->text());
    QCoreApplication::sendEvent(&plain, &copy);
    const int reached = plain.textCursor().position();
    if (move) {
        const bool select =
            event == QKeySequence::SelectNextWord || event == QKeySequence::SelectPreviousWord;
        cursor.setPosition(window.toQt(reached),
                           select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        return true;
    }
    // characterCount() includes the final break, hence the + 1. Ctrl+Backspace at the end of "foo
    // bar" leaves "foo ", so 7 - 5 + 1 = 3 characters went and the caret is at 4. The window still
    // describes the text before the deletion, so 4 to 7 maps to the range to remove here.
    const int removed = int(window.text.size()) - plain.document()->characterCount() + 1;
    if (removed > 0) {
        cursor.setPosition(window.toQt(reached));
        cursor.setPosition(window.toQt(reached + removed), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
    return true;
}

QTextCursor LineKeys::wordAt(const QTextDocument& document, int position) {
    const Window window = around(document, position);
    QTextCursor there(twin(window).document());
    there.setPosition(window.toTwin(position));
    there.select(QTextCursor::WordUnderCursor);
    // A cursor can only be made on a non-const document; this one just selects.
    QTextCursor word(const_cast<QTextDocument*>(&document));
    word.setPosition(window.toQt(there.anchor()));
    word.setPosition(window.toQt(there.position()), QTextCursor::KeepAnchor);
    return word;
}

bool LineKeys::lineEndKey(QTextCursor& cursor, QKeyEvent* event) {
    const bool start =
        event == QKeySequence::MoveToStartOfLine || event == QKeySequence::SelectStartOfLine;
    const bool end =
        event == QKeySequence::MoveToEndOfLine || event == QKeySequence::SelectEndOfLine;
    if (!start && !end) {
        return false;
    }
    const Span line = lineAt(*cursor.document(), cursor.position());
    const bool select =
        event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectEndOfLine;
    cursor.setPosition(start ? line.start : line.end,
                       select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    return true;
}

bool LineKeys::verticalKey(QTextCursor& cursor, QKeyEvent* event) {
    const bool down =
        event == QKeySequence::MoveToNextLine || event == QKeySequence::SelectNextLine;
    const bool up =
        event == QKeySequence::MoveToPreviousLine || event == QKeySequence::SelectPreviousLine;
    if (!down && !up) {
        return false;
    }
    const auto mode =
        event == QKeySequence::SelectNextLine || event == QKeySequence::SelectPreviousLine
            ? QTextCursor::KeepAnchor
            : QTextCursor::MoveAnchor;
    const QTextDocument& document = *cursor.document();
    const Span line = lineAt(document, cursor.position());
    // The last line's end is the final break, so no position follows it; the first line starts at
    // 0.
    if (down ? line.end + 1 >= document.characterCount() : line.start == 0) {
        return noLineThere(cursor, down, mode);
    }
    // Read before the cursor moves, since the x depends on where it stands now.
    const qreal x = verticalX(cursor);
    // The first row of the line above or below: a line of pieces starts in its first piece.
    const Span target = lineAt(document, down ? line.end + 1 : line.start - 1);
    const QTextBlock first = document.findBlock(target.start);
    // Called for its side effect: it lays the block out if need be, so that the row lookup below
    // finds lines.
    document.documentLayout()->blockBoundingRect(first);
    const QTextLine there = first.layout()->lineForTextPosition(target.start - first.position());
    const int reached = there.isValid() ? first.position() + there.xToCursor(x) : target.start;
    // The clamp holds the caret within the target line, whatever position the row gives for x.
    cursor.setPosition(std::clamp(reached, target.start, target.end), mode);
    movedVertically(cursor, x);
    return true;
}

qreal LineKeys::verticalX(const QTextCursor& cursor) const {
    // The kept x counts only if the caret is where the last vertical move left it and the cursor
    // still has the same whole pixels, such as 37 for 37.6. After another move the caret's own x
    // is taken.
    if (cursor.position() == movedTo_ && cursor.verticalMovementX() == int(movedX_)) {
        return movedX_;
    }
    const QTextBlock block = cursor.block();
    const int offset = cursor.position() - block.position();
    const QTextLine row = block.layout()->lineForTextPosition(offset);
    return row.isValid() ? row.cursorToX(offset) : 0;
}

void LineKeys::movedVertically(QTextCursor& cursor, qreal x) {
    // Setting a position makes the cursor replace its x, so this has to run after the caret has
    // been moved.
    cursor.setVerticalMovementX(int(x));
    movedTo_ = cursor.position();
    movedX_ = x;
}

namespace {
// A line of a block's layout.
struct Part {
    // The line number is an index into the block's current layout, so a part is good only until
    // the block is laid out anew.
    QTextBlock block;
    int line = 0;
    QTextLine text() const { return block.layout()->lineAt(line); }
};

// The row shown that holds the line: the line, or the last line of a piece and the first one
// of the next that runs on from it.
std::vector<Part> rowOf(const ParagraphLayout& layout, const Part& part) {
    // lineCount() below is meaningful only once the block is laid out.
    layout.blockBoundingRect(part.block);
    const int last = part.block.layout()->lineCount() - 1;
    if (part.line == 0 && layout.continuesRow(part.block)) {
        const QTextBlock before = part.block.previous();
        return {{before, before.layout()->lineCount() - 1}, part};
    }
    if (part.line == last && layout.continuesRow(part.block.next())) {
        return {part, {part.block.next(), 0}};
    }
    return {part};
}

std::vector<Part> rowNextTo(const ParagraphLayout& layout, const std::vector<Part>& row,
                            bool down) {
    // The part at the side moved to decides. For a row of A's last line and B's first, down goes
    // on from B and up from A.
    const Part& edge = down ? row.back() : row.front();
    const int lines = edge.block.layout()->lineCount();
    if (down ? edge.line + 1 < lines : edge.line > 0) {
        return rowOf(layout, {edge.block, edge.line + (down ? 1 : -1)});
    }
    const QTextBlock next = down ? edge.block.next() : edge.block.previous();
    if (!next.isValid()) {
        // An empty row tells rowKey that the document ends here.
        return {};
    }
    layout.blockBoundingRect(next);
    return rowOf(layout, {next, down ? 0 : next.layout()->lineCount() - 1});
}
}  // namespace

bool LineKeys::rowKey(QTextCursor& cursor, QKeyEvent* event, const ParagraphLayout& layout) {
    const bool down =
        event == QKeySequence::MoveToNextLine || event == QKeySequence::SelectNextLine;
    const bool up =
        event == QKeySequence::MoveToPreviousLine || event == QKeySequence::SelectPreviousLine;
    const bool home =
        event == QKeySequence::MoveToStartOfLine || event == QKeySequence::SelectStartOfLine;
    const bool end =
        event == QKeySequence::MoveToEndOfLine || event == QKeySequence::SelectEndOfLine;
    if (!down && !up && !home && !end) {
        return false;
    }
    const bool select =
        event == QKeySequence::SelectNextLine || event == QKeySequence::SelectPreviousLine ||
        event == QKeySequence::SelectStartOfLine || event == QKeySequence::SelectEndOfLine;
    const auto mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    const QTextBlock block = cursor.block();
    layout.blockBoundingRect(block);
    const int offset = cursor.position() - block.position();
    const int line = std::max(0, block.layout()->lineForTextPosition(offset).lineNumber());
    const std::vector<Part> row = rowOf(layout, {block, line});
    if (end && row.size() == 1 && paragraphs::continues(block.next()) &&
        line == block.layout()->lineCount() - 1) {
        // A row that ends where a piece does: the paragraph's row goes on, and the base's End
        // stops before a space that it wraps at, as within a block.
        const QString text = block.text();
        const bool space = !text.isEmpty() && text.back().isSpace();
        // In a piece at 100, both "word" and "word " put the caret at 104.
        cursor.setPosition(block.position() + int(text.size()) - (space ? 1 : 0), mode);
        return true;
    }
    if (home || end) {
        if (row.size() == 1) {
            return false;  // a row of one line: the base's
        }
        // The start of the row's first line, or the end of its last one as the base finds it.
        QTextCursor there = cursor;
        const Part& part = home ? row.front() : row.back();
        there.setPosition(part.block.position() + part.text().textStart());
        there.movePosition(home ? QTextCursor::StartOfLine : QTextCursor::EndOfLine);
        cursor.setPosition(there.position(), mode);
        return true;
    }
    const std::vector<Part> target = rowNextTo(layout, row, down);
    // A lone row with nothing beyond it also goes to the base, so the empty case below is reached
    // only from a row of two parts.
    if (row.size() == 1 && target.size() <= 1) {
        return false;  // from a row of one line to another (or none): the base's
    }
    const qreal x = verticalX(cursor);
    if (target.empty()) {
        return noLineThere(cursor, down, mode);
    }
    // The part of the row under the x: a later part starts where the one before it ends.
    const Part* under = &target.front();
    for (const Part& part : target) {
        if (part.text().x() <= x) {
            under = &part;
        }
    }
    const QTextLine text = under->text();
    // xToCursor() counts from the start of the block, not of the row, so the block's position is
    // all that is added.
    cursor.setPosition(under->block.position() + text.xToCursor(x), mode);
    movedVertically(cursor, x);
    return true;
}
