#pragma once

#include <QHash>
#include <QList>
#include <QPalette>
#include <QTextCharFormat>
#include <QTextLayout>
#include <array>
#include <memory>

#include "syntax/Syntax.h"

class QTextBlock;
class QTextDocument;

// The colours of a document's language, given to the layouts of its blocks as they are shown:
// formats of the view only, never of the document (a save, a copy or undo sees none of them).
// Each block is read from the state the block before it left, which is kept for every block
// read; a block shown far from any block read is read from a few blocks back, or from the
// language's start where those are many.
class SyntaxColours {
public:
    SyntaxColours(syntax::Language language, const QPalette& palette);
    ~SyntaxColours();

    syntax::Language language() const { return language_; }

    // Whether the block's layout lacks the colours of its text as the document now stands.
    bool stale(const QTextBlock& block);
    // Gives the block's layout its colours where it lacks them; true if they changed (its lines
    // are let go then: the block is laid out again when next asked).
    bool colour(const QTextBlock& block);
    // The text changed: the blocks of the change are read again; those after them too, when the
    // change leaves another state than the one before it.
    void changed(const QTextDocument& document, int from, int removed, int added);

    // The colour of a style on the palette: text colours that read on its base colour.
    static QColor colourOf(syntax::Style style, const QPalette& palette);

private:
    struct Note {
        int entry = -1;
        int exit = -1;
        // The changes there were when it was read.
        quint64 change = 0;
        // How many formats its layout was given (-1: none yet).
        int formats = -1;
    };
    // A change that left another state than before, where it ended.
    struct Change {
        quint64 serial;
        int position;
    };

    Note* noteOf(const QTextBlock& block);
    // The state the block starts in, reading the blocks before it that are not known.
    int entryOf(const QTextBlock& block);
    // Reads the block from the state; the formats of its spans go to formats if given.
    int read(const QTextBlock& block, int entry, QList<QTextLayout::FormatRange>* formats) const;

    syntax::Language language_;
    std::shared_ptr<const syntax::Highlighter> highlighter_;
    std::array<QTextCharFormat, syntax::kStyles> formats_;
    // By the block's index in the document, which a block keeps while it lives.
    QHash<int, Note> notes_;
    quint64 changes_ = 0;
    QList<Change> since_;
};
