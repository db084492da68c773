#pragma once

#include <QTextDocument>

#include "text/LineGroups.h"
#include "text/Paragraphs.h"

// The document of a text: a QTextDocument that also keeps how it holds the program's lines (see
// linegroups:: and paragraphs::): whether its short lines are in groups, and the indexes of the
// groups' separators and of the pieces of long lines. Those follow every change of the document
// before anyone hears of it: linesChanged() reports the change once the indexes agree with it,
// and whoever translates positions or reads the lines follows that, not contentsChange.
//
// A document reports its changes only while it has a layout (a view's, or any other).
// How many lines a group takes, and how long a line is that goes in pieces: the editor's bounds
// by default; tests cross the boundaries with a few characters.
struct TextSizes {
    int groupLines = linegroups::kLines;
    qsizetype groupCharacters = linegroups::kCharacters;
    qsizetype longLine = paragraphs::kLong;
    qsizetype piece = paragraphs::kPiece;
};

class TextStore : public QTextDocument {
    Q_OBJECT
public:
    using Sizes = TextSizes;

    explicit TextStore(QObject* parent = nullptr, const Sizes& sizes = {});
    const Sizes& sizes() const { return sizes_; }
    // A document's sizes: its store's, or the editor's bounds.
    static Sizes sizesOf(const QTextDocument& document);

    // The store of a document, or null for a document of another kind (which then holds neither
    // groups nor pieces).
    static const TextStore* of(const QTextDocument& document);
    static TextStore* of(QTextDocument* document);

    // Set on an empty store before it is filled, or cleared before the whole text is replaced.
    bool grouped() const { return grouped_; }
    void setGrouped(bool grouped) { grouped_ = grouped; }

    const paragraphs::Index& pieces() const { return pieces_; }
    const linegroups::Index& groups() const { return groups_; }
    // For a file's reading, which appends its lines (see linegroups::Index::expectAppended).
    linegroups::Index& groups() { return groups_; }

signals:
    // The document changed as contentsChange reports it, and the indexes follow the change.
    void linesChanged(int from, int removed, int added);

private:
    const Sizes sizes_;
    bool grouped_ = false;
    paragraphs::Index pieces_;
    linegroups::Index groups_;
};
