#pragma once

#include <QMetaObject>
#include <QtGlobal>

class QTextDocument;
class SavedText;

// Which part of a document edits have touched since a mark, so that comparing the document with
// the text saved at the mark looks at that part only: a keystroke in a large document neither
// copies nor hashes its whole text.
class ChangeTracker {
public:
    // Follows the document's changes from now on; a new document is changed all over.
    void follow(QTextDocument* document);

    // The document as it is now is the saved text; returns the mark that SavedText::assign()
    // takes.
    quint64 markUnchanged();
    bool equals(const SavedText& saved) const;

    // Counts every change of content, undo included: a cache keyed on it is never stale.
    // (QTextDocument::revision() would not do: undo winds it back, so two different texts can
    // share one revision.)
    quint64 changes() const { return changes_; }

private:
    void touched(int position, int added);

    const QTextDocument* document_ = nullptr;
    QMetaObject::Connection following_;
    quint64 mark_ = 0;
    quint64 changes_ = 0;
    // Program characters at the start and at the end untouched since the mark.
    mutable int unchangedPrefix_ = 0;
    mutable int unchangedSuffix_ = 0;
};
