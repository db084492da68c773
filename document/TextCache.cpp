/*
 * Keeps a plain and a folded copy of a document's text, each stamped with the change count it was
 * built at. A differing count makes folded() rebuild at once. foldedIfReady() instead starts a
 * worker and answers nullptr until its result arrives.
 */
#include "document/TextCache.h"

#include <QThread>
#include <memory>

#include "text/Positions.h"

namespace {
// A fold from 6 characters to 7 gives null, as an index found in it would not fit the plain text.
QString foldedOrNull(const QString& plain) {
    QString folded = plain.toCaseFolded();
    return folded.size() == plain.size() ? folded : QString();
}
}  // namespace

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
        folded_ = foldedOrNull(plain);
        foldedAt_ = changes;
    }
    return folded_;
}

const QString* TextCache::foldedIfReady(const QTextDocument& document, quint64 changes,
                                        QObject* owner) const {
    // The string pointed to may itself be null, when folding changed the length; nullptr means not
    // ready yet.
    if (foldedAt_ == changes) {
        return &folded_;
    }
    if (foldingAt_ != changes) {
        foldingAt_ = changes;
        // A shallow copy: the worker reads the text while this thread may drop its own. The
        // result comes back through the owner's thread, and not at all once it is gone.
        const QString plain = text(document, changes);
        auto folded = std::make_shared<QString>();
        QThread* worker = QThread::create([plain, folded] { *folded = foldedOrNull(plain); });
        QObject::connect(worker, &QThread::finished, owner, [this, folded, changes] {
            // A result is dropped if the text was since rebuilt for another count or a newer fold
            // was begun.
            if (textAt_ == changes && foldingAt_ == changes) {
                folded_ = *folded;
                foldedAt_ = changes;
            }
        });
        QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
        worker->start(QThread::LowPriority);
    }
    return nullptr;
}
