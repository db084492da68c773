// Detection and decoding on any bytes, and the save of what was read: a file opened into a text
// document and saved unchanged comes back byte for byte, read at once or line by line (which
// adds a final line break that the save leaves out again). The document's index of the line
// separators between the lines of its groups, told of the text as it goes in, agrees with the
// blocks' own text.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "FuzzGui.h"
#include "files/encoding/PlainDocument.h"
#include "text/LineGroups.h"
#include "text/TextStore.h"

namespace {
// A layout that lays nothing out: a document reports its changes (contentsChange) only to one
// that has a layout, as the editor's documents have.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

void check(const QByteArray& input, bool lineByLine) {
    encoding::Decoded decoded = encoding::decode(input);
    if (lineByLine) {
        encoding::endWithLineBreak(&decoded);
    }
    TextStore document;
    document.setDocumentLayout(new NoLayout(&document));
    const linegroups::Index& index = std::as_const(document).groups();
    plaindocument::fill(&document, decoded);
    // A document not in groups holds its separators as characters, which the index leaves out.
    const bool grouped = linegroups::grouped(document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const int separators = grouped ? int(block.text().count(QChar::LineSeparator)) : 0;
        if (index.inBlock(block.blockNumber()) != separators) {
            std::fprintf(stderr, "the index counts %d separators in block %d, not %d\n",
                         index.inBlock(block.blockNumber()), block.blockNumber(), separators);
            std::abort();
        }
    }
    QByteArray saved;
    QString unencodable;
    plaindocument::write(
        document, decoded.format, decoded.lines,
        [&saved](QByteArrayView bytes) {
            saved += bytes;
            return true;
        },
        &unencodable);
    if (!unencodable.isEmpty()) {
        std::fprintf(stderr, "cannot save what was read\n");
        std::abort();
    }
    if (saved != input) {
        std::fprintf(stderr, "saved bytes differ%s:\n%s\n%s\n", lineByLine ? " (line by line)" : "",
                     input.toHex(' ').constData(), saved.toHex(' ').constData());
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(input, false);
    check(input, true);
    return 0;
}
