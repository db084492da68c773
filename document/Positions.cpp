#include "document/Positions.h"

#include <QTextBlock>
#include <QTextDocument>

namespace positions {

int length(const QTextDocument& document) {
    // characterCount() includes the final block's separator; every other separator is two.
    return document.characterCount() - 1 + (document.blockCount() - 1);
}

int toProgram(const QTextDocument& document, int qtPosition) {
    const QTextBlock block = document.findBlock(qtPosition);
    return qtPosition + (block.isValid() ? block.blockNumber() : document.blockCount() - 1);
}

int toQt(const QTextDocument& document, int programPosition) {
    if (programPosition <= 0) {
        return 0;
    }
    // The last block b whose start, in program positions, is not after the position:
    // start(b) = position(b) + b grows with b.
    int low = 0;
    int high = document.blockCount() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (document.findBlockByNumber(mid).position() + mid <= programPosition) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const QTextBlock block = document.findBlockByNumber(low);
    // A position inside the "\r\n" pair, or beyond the block, stays at the block's end.
    const int blockEnd = block.position() + block.length() - 1;
    return std::min(programPosition - low, blockEnd);
}

QString fromQtText(const QString& raw) {
    // One pass: QString::replace takes seconds to widen half a million separators in 50 MB.
    const QChar separator = QChar::ParagraphSeparator;
    const QStringView eol = u"\r\n";
    QString out;
    out.reserve(raw.size() + raw.count(separator) * (eol.size() - 1));
    qsizetype start = 0;
    for (qsizetype at = raw.indexOf(separator); at >= 0; at = raw.indexOf(separator, start)) {
        out.append(QStringView(raw).sliced(start, at - start));
        out.append(eol);
        start = at + 1;
    }
    out.append(QStringView(raw).sliced(start));
    return out;
}

QString text(const QTextDocument& document) {
    return fromQtText(document.toRawText());
}

}  // namespace positions
