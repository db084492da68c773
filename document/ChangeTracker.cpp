#include "document/ChangeTracker.h"

#include <QTextBlock>
#include <QTextDocument>
#include <limits>

#include "document/SavedText.h"
#include "text/LineGroups.h"
#include "text/LineWalk.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"
#include "text/TextStore.h"

namespace {
constexpr int kAll = std::numeric_limits<int>::max();
}  // namespace

void ChangeTracker::follow(QTextDocument* document) {
    QObject::disconnect(following_);
    document_ = document;
    // The store's report comes once its indexes agree with the change, which is translated here.
    const auto touch = [this](int position, int, int added) { touched(position, added); };
    if (TextStore* store = TextStore::of(document)) {
        following_ = QObject::connect(store, &TextStore::linesChanged, document, touch);
    } else {
        following_ = QObject::connect(document, &QTextDocument::contentsChange, document, touch);
    }
    unchangedPrefix_ = unchangedSuffix_ = 0;
    ++changes_;
}

void ChangeTracker::touched(int position, int added) {
    ++changes_;
    const int from = positions::toProgram(*document_, position);
    const int to = positions::toProgram(
        *document_, std::min(position + added, document_->characterCount() - 1));
    // Both only shrink here. Three characters typed at 40 in a text of 100 leave a prefix of 40
    // and a suffix of 103 - 43 = 60; deleting them again keeps both.
    unchangedPrefix_ = std::min(unchangedPrefix_, from);
    unchangedSuffix_ = std::min(unchangedSuffix_, std::max(0, positions::length(*document_) - to));
}

quint64 ChangeTracker::markUnchanged() {
    unchangedPrefix_ = unchangedSuffix_ = kAll;
    return ++mark_;
}

bool ChangeTracker::equals(const SavedText& saved) const {
    const QTextDocument& document = *document_;
    const int length = positions::length(document);
    if (length != saved.size() || positions::paragraphCount(document) != saved.lineCount()) {
        return false;
    }
    QTextBlock first = document.begin();
    QTextBlock last = document.lastBlock();
    if (saved.mark() == mark_) {
        // With the lengths equal, the untouched start and end stand at the same places in both,
        // and so do the lines around the touched part.
        const int from = std::min(unchangedPrefix_, length);
        const int to = length - std::min(unchangedSuffix_, length);
        if (from >= to) {
            return true;
        }
        first = paragraphs::paragraphStart(document.findBlock(positions::toQt(document, from)));
        last = document.findBlock(positions::toQt(document, to));
    }
    int n = positions::paragraphOf(document, first.position());
    for (LineWalk line(document, first); line.next(); ++n) {
        if (!saved.lineIs(n, line.text())) {
            return false;
        }
        // Up to the last line of the block that holds the touched part's end.
        if (line.endsBlock() && line.last().position() >= last.position()) {
            break;
        }
    }
    if (saved.mark() == mark_) {
        // Equal again as a whole: nothing differs from here on.
        unchangedPrefix_ = unchangedSuffix_ = kAll;
    }
    return true;
}
