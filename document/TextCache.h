#pragma once

#include <QString>

class QObject;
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
    // The same when it is ready for these changes; else nullptr, and the text (built here) is
    // folded on a worker thread, ready for a later search unless the document changes meanwhile.
    // owner: what the cache belongs to (the result is dropped if it is gone).
    const QString* foldedIfReady(const QTextDocument& document, quint64 changes,
                                 QObject* owner) const;

private:
    mutable QString text_;
    mutable quint64 textAt_ = ~quint64(0);
    mutable QString folded_;
    mutable quint64 foldedAt_ = ~quint64(0);
    // The changes whose text is being folded on a worker.
    mutable quint64 foldingAt_ = ~quint64(0);
};
