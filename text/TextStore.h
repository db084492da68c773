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
class TextStore : public QTextDocument {
    Q_OBJECT
public:
    explicit TextStore(QObject* parent = nullptr);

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
    bool grouped_ = false;
    paragraphs::Index pieces_;
    linegroups::Index groups_;
};
