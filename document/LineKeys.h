#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>
#include <memory>
#include <vector>

class ParagraphLayout;
class QKeyEvent;
class QTextDocument;

// The keys and clicks whose outcome depends on where lines and words begin and end, taken so that
// they act on the program's lines wherever the document holds them otherwise (several lines to a
// block in a group, a long line in several blocks of pieces).
//
// Word keys and word selection are taken on a twin: a small plain document holding the lines
// around the caret as a plain editor holds them (each line a block, a long line's pieces
// joined), which the same key is given to; what it did there is done here. So Ctrl+Left,
// Ctrl+Backspace and a double click do exactly what they do in a plain editor, at a group's
// line separators and across pieces alike, at the cost of a few thousand characters a key.
class LineKeys {
public:
    // The Qt range of the program's line that holds the position: its first position and its
    // end (before its break).
    struct Span {
        int start = 0;
        int end = 0;
    };
    static Span lineAt(const QTextDocument& document, int position);

    // Takes a key that moves, selects or deletes by words; true when it was one and was taken.
    // Deletions only while editable.
    bool wordKey(QTextCursor& cursor, QKeyEvent* event, bool editable);
    // The word at the position, selected as a double click selects it.
    QTextCursor wordAt(const QTextDocument& document, int position);

    // Home and End while lines do not wrap: to the start or the end of the line, all its pieces
    // included. True when it was one of them.
    static bool lineEndKey(QTextCursor& cursor, QKeyEvent* event);
    // Up and Down while lines do not wrap: a line up or down, not a piece, keeping the caret's
    // x (as far as the rows shown allow: a piece after the first shows its characters from the
    // left edge). True when it was one of them.
    bool verticalKey(QTextCursor& cursor, QKeyEvent* event);
    // Home, End, Up and Down while lines wrap, on the rows shown: a row may run on from one
    // piece into the next (see ParagraphLayout). True when it was one of them and it had to be
    // taken here.
    bool rowKey(QTextCursor& cursor, QKeyEvent* event, const ParagraphLayout& layout);

private:
    // The x kept since the last vertical move, else the caret's own, unrounded as the base
    // keeps it; and what a vertical move leaves.
    qreal verticalX(const QTextCursor& cursor) const;
    void movedVertically(QTextCursor& cursor, qreal x);
    // A contiguous range of the document, shown in the twin from twin on.
    struct Run {
        int qt = 0;
        int length = 0;
        int twin = 0;
    };
    struct Window {
        QString text;
        std::vector<Run> runs;
        int toTwin(int qtPosition) const;
        int toQt(int twinPosition) const;
    };
    // The line around the position (the pieces next to it), the end of the line before it and
    // the start of the line after it.
    static Window around(const QTextDocument& document, int position);
    QPlainTextEdit& twin(const Window& window);

    std::unique_ptr<QPlainTextEdit> twin_;
    // Where the last vertical move left the caret, and the x it kept, which the cursor keeps
    // only in whole pixels.
    int movedTo_ = -1;
    qreal movedX_ = 0;
};
