#include "text/TextStore.h"

TextStore::TextStore(QObject* parent) : QTextDocument(parent) {
    // Connected while the store is being made, so before anyone else can be: whoever follows
    // linesChanged finds the indexes up to date.
    connect(this, &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
        pieces_.changed(*this, from, removed, added);
        groups_.changed(*this, from, removed, added);
        emit linesChanged(from, removed, added);
    });
}

const TextStore* TextStore::of(const QTextDocument& document) {
    return qobject_cast<const TextStore*>(&document);
}

TextStore* TextStore::of(QTextDocument* document) {
    return qobject_cast<TextStore*>(document);
}
