/*
 * Presents the text control to assistive technology as one plain string with its own offsets.
 * Calls arrive with such offsets, toQt turns them into document positions, cursorOver builds a
 * cursor from them, and toOffset turns the results back. Both directions rest on the piece index
 * of the document's TextStore, which is read afresh on each call, so no copy of the text is kept
 * here. Queries for lines go through lineAt, while words, characters and sentences are searched
 * for in a small Slice. Edits meet in replaceText, which is where the lock is checked.
 */
#include "document/ControlAccessible.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

#include "document/LineKeys.h"
#include "document/RichTextControl.h"
#include "text/LineGroups.h"
#include "text/Paragraphs.h"
#include "text/TextStore.h"

namespace {
// Words, characters and sentences are looked for this far on either side of the offset, never
// through the whole text of a long line.
constexpr int kReach = 256;

// A few characters of the text, for the interface's own walk over words and sentences.
class Slice : public QAccessibleTextInterface {
public:
    explicit Slice(QString text) : text_(std::move(text)) {}
    // The interface declares these members pure virtual, so they need bodies, but the inherited
    // walk works from text() and characterCount(). The selection, the caret and the geometry stay
    // with ControlAccessible.
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QString text(int start, int end) const override { return text_.mid(start, end - start); }
    int characterCount() const override { return int(text_.size()); }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = *end = -1;
        return {};
    }

private:
    QString text_;
};

}  // namespace

ControlAccessible::ControlAccessible(RichTextControl* control)
    : QAccessibleWidget(control, QAccessible::EditableText) {}

QAccessibleInterface* ControlAccessible::factory(const QString& className, QObject* object) {
    if (className == QLatin1String("RichTextControl") && object && object->isWidgetType()) {
        return new ControlAccessible(static_cast<RichTextControl*>(object));
    }
    // Null tells Qt that this factory has nothing for the class, so the lookup can go on
    // elsewhere.
    return nullptr;
}

RichTextControl* ControlAccessible::control() const {
    return static_cast<RichTextControl*>(widget());
}

// Each base of a class with several bases has its own address inside the object. The cast must
// therefore be made before the pointer becomes void*; returning plain this would hand Qt a pointer
// to the wrong base.
void* ControlAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State ControlAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The same condition that replaceText tests, so what is announced as editable matches what an
    // edit will do. Change both together.
    const bool locked = control()->Locked() || control()->isReadOnly();
    state.editable = !locked;
    state.readOnly = locked;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString ControlAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Value) {
        return QAccessibleWidget::text(t);
    }
    // As QTextDocument::toPlainText gives a plain editor's text.
    QString value = text(0, characterCount());
    // text(int, int) can leave U+2028 in place, because lineAt splits on it; the value as a whole
    // shows it as a line break.
    value.replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
    return value;
}

const paragraphs::Index& ControlAccessible::pieces() const {
    // Stands in for a document without a store. It has to be static since a reference is returned,
    // and being empty it makes offsets equal document positions.
    static const paragraphs::Index none;
    const TextStore* store = TextStore::of(*control()->document());
    return store ? store->pieces() : none;
}

int ControlAccessible::toQt(int offset) const {
    const std::vector<int>& starts = pieces().starts();
    // Continuing block i starts at offset starts[i] - (i + 1): its separator is no character.
    int before = 0;
    // Binary search for the number of continuing blocks that start at or before the offset. The
    // starts increase by at least one each, so starts[i] - (i + 1) never decreases. Example: "abc"
    // and "def" as two pieces of one line give starts = {4}. Offset 2 fails 3 <= 2 and stays 2;
    // offset 3 passes and becomes position 4, the start of the second piece rather than the end of
    // the first.
    for (int step = int(starts.size()); step > 0;) {
        const int half = step / 2;
        const int i = before + half;
        if (starts[size_t(i)] - (i + 1) <= offset) {
            before = i + 1;
            step -= half + 1;
        } else {
            step = half;
        }
    }
    // Qt counts the final block's separator as a character, and the last valid cursor position
    // lies before it. The clamp keeps offsets from outside the text within what setPosition
    // accepts.
    const int end = control()->document()->characterCount() - 1;
    return std::clamp(offset + before, 0, end);
}

int ControlAccessible::toOffset(int qtPosition) const {
    return qtPosition - pieces().upTo(qtPosition);
}

// The anchor goes to startOffset and the caret to endOffset, so a start beyond the end gives a
// backward selection. Equal offsets give a bare caret.
QTextCursor ControlAccessible::cursorOver(int startOffset, int endOffset) const {
    QTextCursor cursor(control()->document());
    cursor.setPosition(toQt(startOffset));
    cursor.setPosition(toQt(endOffset), QTextCursor::KeepAnchor);
    return cursor;
}

int ControlAccessible::characterCount() const {
    return toOffset(control()->document()->characterCount() - 1);
}

QString ControlAccessible::text(int startOffset, int endOffset) const {
    const int count = characterCount();
    startOffset = std::clamp(startOffset, 0, count);
    endOffset = std::clamp(endOffset, startOffset, count);
    const QTextCursor cursor = cursorOver(startOffset, endOffset);
    // The index works in document positions, so join is told where the selection starts. The
    // replacements below swap one character for one, which keeps offsets into the result valid.
    QString text = paragraphs::join(cursor.selectedText(), cursor.selectionStart(), pieces());
    if (linegroups::grouped(*control()->document())) {
        text.replace(QChar::LineSeparator, u'\n');
    }
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

std::pair<int, int> ControlAccessible::lineAt(int offset) const {
    const LineKeys::Span line = LineKeys::lineAt(*control()->document(), toQt(offset));
    int start = toOffset(line.start);
    int end = toOffset(line.end);
    // A U+2028 of the line's own breaks it on screen, as in a plain editor.
    const QString text = this->text(start, end);
    const qsizetype at = offset - start;
    // The guard matters: lastIndexOf reads a start of -1 as the last character and would search
    // the whole line. Example: the line "ab", U+2028, "cd" starts at offset 10. Offset 12 gives
    // before -1 and after 2, so {10, 12}; offset 13 gives before 2 and no after, so {13, 15}. An
    // offset on the separator thus belongs to the part it ends.
    const qsizetype before = at > 0 ? text.lastIndexOf(QChar::LineSeparator, at - 1) : -1;
    const qsizetype after = text.indexOf(QChar::LineSeparator, at);
    if (after >= 0) {
        end = start + int(after);
    }
    // Moved last, since end above is computed from the start of the unsplit line.
    start += int(before + 1);
    return {start, end};
}

QString ControlAccessible::item(Side side, int offset, QAccessible::TextBoundaryType type,
                                int* startOffset, int* endOffset) const {
    const int count = characterCount();
    // The special values are resolved against the full text here, because the Slice knows neither
    // the real caret nor the real end.
    if (offset == -2) {
        offset = cursorPosition();
    } else if (offset == -1) {
        offset = count;
    }
    *startOffset = *endOffset = -1;
    if (offset < 0 || offset > count) {
        return {};
    }
    if (type == QAccessible::LineBoundary || type == QAccessible::ParagraphBoundary) {
        std::pair<int, int> line = lineAt(offset);
        if (side == Side::Before) {
            if (line.first == 0) {
                *startOffset = *endOffset = 0;
                return {};
            }
            // One before the start is the break itself, which lineAt counts as the end of the
            // previous line. In the same way, one past the end below is the first offset of the
            // next line.
            line = lineAt(line.first - 1);
        } else if (side == Side::After) {
            if (line.second >= count) {
                *startOffset = *endOffset = count;
                return {};
            }
            line = lineAt(line.second + 1);
        }
        *startOffset = line.first;
        *endOffset = line.second;
        return text(line.first, line.second);
    }
    const int from = std::max(0, offset - kReach);
    // With offset 1000 in a text of 5000, the slice covers 744 to 1256 and the offset becomes 256
    // in it. A word found at 260 to 265 is reported as 1004 to 1009.
    const Slice slice(text(from, std::min(count, offset + kReach)));
    const int at = offset - from;
    QString found;
    switch (side) {
        case Side::Before:
            found = slice.textBeforeOffset(at, type, startOffset, endOffset);
            break;
        case Side::At:
            found = slice.textAtOffset(at, type, startOffset, endOffset);
            break;
        case Side::After:
            found = slice.textAfterOffset(at, type, startOffset, endOffset);
            break;
    }
    // A start of -1 means nothing was found and must not be shifted into a valid-looking offset.
    if (*startOffset >= 0) {
        *startOffset += from;
        *endOffset += from;
    }
    return found;
}

QString ControlAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    return item(Side::Before, offset, boundaryType, startOffset, endOffset);
}

QString ControlAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    return item(Side::At, offset, boundaryType, startOffset, endOffset);
}

QString ControlAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    return item(Side::After, offset, boundaryType, startOffset, endOffset);
}

void ControlAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    const QTextCursor cursor = control()->textCursor();
    if (selectionIndex != 0 || !cursor.hasSelection()) {
        *startOffset = *endOffset = 0;
        return;
    }
    *startOffset = toOffset(cursor.selectionStart());
    *endOffset = toOffset(cursor.selectionEnd());
}

int ControlAccessible::selectionCount() const {
    return control()->textCursor().hasSelection() ? 1 : 0;
}

void ControlAccessible::addSelection(int startOffset, int endOffset) {
    // The control has a single selection, so adding one replaces the present one.
    setSelection(0, startOffset, endOffset);
}

void ControlAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex != 0) {
        return;
    }
    QTextCursor cursor = control()->textCursor();
    cursor.clearSelection();
    // textCursor() returns a copy, so the change shows only once it is set back. The caret stays
    // where it was.
    control()->setTextCursor(cursor);
}

void ControlAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        control()->setTextCursor(cursorOver(startOffset, endOffset));
    }
}

int ControlAccessible::cursorPosition() const {
    return toOffset(control()->textCursor().position());
}

void ControlAccessible::setCursorPosition(int position) {
    control()->setTextCursor(cursorOver(position, position));
}

QRect ControlAccessible::characterRect(int offset) const {
    const QTextCursor at = cursorOver(offset, offset);
    QRect rect = control()->cursorRect(at);
    const QString character = text(offset, offset + 1);
    // A line break or the end of the text has no glyph to measure, so it gets a width of one
    // pixel.
    rect.setWidth(character.isEmpty() || character == u"\n"
                      ? 1
                      : control()->fontMetrics().horizontalAdvance(character));
    // cursorRect is relative to the viewport, while accessibility clients expect screen
    // coordinates.
    rect.moveTopLeft(control()->viewport()->mapToGlobal(rect.topLeft()));
    return rect;
}

int ControlAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = control()->viewport()->mapFromGlobal(point);
    // cursorForPosition gives the nearest position even for a point outside, so such points are
    // turned away first.
    if (!control()->viewport()->rect().contains(local)) {
        return -1;
    }
    return toOffset(control()->cursorForPosition(local).position());
}

void ControlAccessible::scrollToSubstring(int startIndex, int endIndex) {
    // Scrolls without moving the caret, which would take the user's selection away.
    RichTextControl* edit = control();
    const QRect shown = edit->viewport()->rect();
    const auto rectOf = [&](int offset) { return edit->cursorRect(cursorOver(offset, offset)); };
    if (!shown.contains(rectOf(startIndex))) {
        const int row = edit->LineFromPosition(edit->toProgramPosition(toQt(startIndex)));
        edit->verticalScrollBar()->setValue(row);
    }
    // Measured again, since the vertical scroll above may have moved both places within the
    // viewport.
    const QRect start = rectOf(startIndex);
    const QRect end = rectOf(endIndex);
    QScrollBar* across = edit->horizontalScrollBar();
    if (start.left() < shown.left() || end.right() > shown.right()) {
        // Puts the start a quarter of the width from the left edge. With the bar at 0, a start at
        // 900 and a width of 800, the new value is 700 and the start then shows at 200.
        across->setValue(across->value() + start.left() - shown.width() / 4);
    }
}

QString ControlAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = offset;
    *endOffset = std::min(offset + 1, characterCount());
    // No formatting is reported; the run given is the single character at the offset, or an empty
    // one at the end of the text.
    return {};
}

void ControlAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void ControlAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

void ControlAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    // The edit lock holds here as it does for the keyboard.
    if (control()->Locked() || control()->isReadOnly()) {
        return;
    }
    QTextCursor cursor = cursorOver(startOffset, endOffset);
    paragraphs::insert(cursor, text);
}
