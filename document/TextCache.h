#pragma once

#include <QString>

class QTextDocument;

// The program's text of a document, kept until the document next changes, so that repeated
// searches in a large document do not copy it on every press; and the same with letter case
// folded (QString::toCaseFolded) for searches that ignore case.
class TextCache {
public:
    // changes: the document's change count (ChangeTracker::changes()).
    const QString& text(const QTextDocument& document, quint64 changes) const;
    // Null when folding would change the length, which would move positions.
    const QString& folded(const QTextDocument& document, quint64 changes) const;

private:
    mutable QString text_;
    mutable quint64 textAt_ = ~quint64(0);
    mutable QString folded_;
    mutable quint64 foldedAt_ = ~quint64(0);
};
