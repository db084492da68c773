#include "files/encoding/PlainDocument.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace plaindocument {

namespace {
// Characters inserted at once; between pieces the caller's events may run.
constexpr qsizetype kFillChunk = 1 << 20;
// Bytes collected before they go to the file.
constexpr qsizetype kWriteChunk = 1 << 20;
}  // namespace

bool fill(QTextDocument* document, const encoding::Decoded& decoded,
          const std::function<bool(int)>& between) {
    const QString& text = decoded.text;
    QTextCursor cursor(document);
    int line = 0;
    QTextBlock block = document->begin();
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = std::min(text.size(), start + kFillChunk);
        if (end < text.size()) {
            const qsizetype lineEnd = text.lastIndexOf(QChar::ParagraphSeparator, end - 1);
            end = lineEnd >= start ? lineEnd + 1 : end;
        }
        cursor.movePosition(QTextCursor::End);
        // In an edit block: outside one, the cursor lays its paragraph out to find its place.
        cursor.beginEditBlock();
        cursor.insertText(QStringView(text).sliced(start, end - start).toString());
        cursor.endEditBlock();
        start = end;
        // The pieces end after a break: every block but the last is whole.
        for (; block.isValid() && (block.next().isValid() || start == text.size());
             block = block.next()) {
            block.setUserState(line++);
        }
        if (between && start < text.size() && !between(int(100 * start / text.size()))) {
            return false;
        }
    }
    if (text.isEmpty()) {
        document->begin().setUserState(0);
    }
    return true;
}

bool write(const QTextDocument& document, const encoding::TextFormat& format,
           const encoding::LineSource& source, const std::function<bool(QByteArrayView)>& sink,
           QString* unencodable) {
    encoding::LineWriter writer(format, source);
    const QTextBlock last = document.lastBlock();
    // A break that reading added after the last line is not the file's.
    const bool dropFinalBreak = source.addedFinalBreak && last.length() == 1;
    // The whole text at once, its paragraphs separated by U+2029 as the blocks are: twice as fast
    // as a copy of every block's text (measured at 50 MB: 227 ms against 581 ms), and faster than
    // pieces of it through a cursor (320 ms), for a copy of the text held while the save runs.
    const QString raw = document.toRawText();
    qsizetype start = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlock next = block.next();
        const bool breakFollows = next.isValid() && !(dropFinalBreak && next == last);
        qsizetype end = raw.indexOf(QChar::ParagraphSeparator, start);
        if (end < 0 || !next.isValid()) {
            end = raw.size();
        }
        writer.line(QStringView(raw).sliced(start, end - start), block.userState(), breakFollows);
        start = std::min(end + 1, raw.size());
        if (writer.pending() < kWriteChunk) {
            continue;
        }
        if (!writer.unencodable().isEmpty()) {
            writer.take();  // only the names of the characters are wanted now
        } else if (!sink(writer.take())) {
            return false;
        }
    }
    *unencodable = writer.unencodable();
    return unencodable->isEmpty() && sink(writer.take());
}

}  // namespace plaindocument
