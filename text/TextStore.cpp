#include "text/TextStore.h"

TextStore::TextStore(QObject* parent, const Sizes& sizes) : QTextDocument(parent), sizes_(sizes) {
    // Connected while the store is being made, so before anyone else can be: whoever follows
    // linesChanged finds the indexes up to date.
    connect(this, &QTextDocument::contentsChange, this, [this](int from, int removed, int added) {
        pieces_.changed(*this, from, removed, added);
        groups_.changed(*this, from, removed, added);
        emit linesChanged(from, removed, added);
    });
}

TextStore::Sizes TextStore::sizesOf(const QTextDocument& document) {
    const TextStore* store = of(document);
    return store ? store->sizes() : Sizes();
}

const TextStore* TextStore::of(const QTextDocument& document) {
    return qobject_cast<const TextStore*>(&document);
}

TextStore* TextStore::of(QTextDocument* document) {
    return qobject_cast<TextStore*>(document);
}
