#pragma once

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include "files/rtf/Rtf.h"

class QTextDocument;

// A document's text as its snapshot of unsaved work holds it (positions::rawText: paragraphs
// apart by U+2029), kept block by block: a block's text is taken out of the document again only
// after it changed, so that taking the whole costs a walk over the blocks (sharing the texts of
// those that did not change), and the parts are joined on another thread. What is kept is a
// second copy of the text: a document larger than keepUpTo characters keeps none, and each
// snapshot takes its whole text out again.
class SnapshotText {
public:
    static constexpr qsizetype kKeepUpTo = 64 << 20;  // characters: 128 MB kept at most

    struct BlockText {
        QString text;
        bool separatorAfter;
    };

    explicit SnapshotText(qsizetype keepUpTo = kKeepUpTo) : keepUpTo_(keepUpTo) {}
    ~SnapshotText() { QObject::disconnect(connection_); }
    SnapshotText(const SnapshotText&) = delete;
    SnapshotText& operator=(const SnapshotText&) = delete;

    // The document whose text is taken from now on (the parts kept go).
    void follow(QTextDocument* document);
    // Its blocks' texts, in order; joined, the document's raw text.
    QList<BlockText> parts();
    static QString join(const QList<BlockText>& parts);
    // Its paragraphs and runs of formatting (rtf::runsOf), kept by block the same way.
    rtf::Runs runs();

private:
    void changed(int from, int removed, int added);

    qsizetype keepUpTo_;
    QPointer<QTextDocument> document_;
    QMetaObject::Connection connection_;
    // By the block's index in the document, which a block keeps while it lives.
    QHash<int, BlockText> kept_;
    QHash<int, rtf::Runs::Block> keptRuns_;
};
