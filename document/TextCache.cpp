#include "document/TextCache.h"

#include "text/Positions.h"

const QString& TextCache::text(const QTextDocument& document, quint64 changes) const {
    if (textAt_ != changes) {
        text_ = positions::text(document);
        textAt_ = changes;
    }
    return text_;
}

const QString& TextCache::folded(const QTextDocument& document, quint64 changes) const {
    const QString& plain = text(document, changes);
    if (foldedAt_ != changes) {
        folded_ = plain.toCaseFolded();
        if (folded_.size() != plain.size()) {
            folded_ = QString();
        }
        foldedAt_ = changes;
    }
    return folded_;
}
