#include "document/RichTextControl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <future>
#include <limits>

#include "document/ParagraphLayout.h"
#include "files/encoding/FileIO.h"
#include "files/encoding/PlainDocument.h"
#include "files/rtf/Rtf.h"
#include "text/LineGroups.h"
#include "text/LineWalk.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"
#include "text/TextStore.h"

// Reading and writing files.

namespace {
// Files larger than this are read and shown piece by piece: the first piece, in which the
// encoding is found, then pieces of about kPiece bytes, each ending after a line break.
constexpr qint64 kStreamFrom = 8 << 20;
constexpr qint64 kFirstPiece = 2 << 20;
constexpr qint64 kPiece = 8 << 20;

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) == 0; });
}

// Whole lines of a file: what a piece reads after its last line break waits for the next.
class LineReader {
public:
    explicit LineReader(fileio::Reader& reader) : reader_(reader) {}
    // Appends about max bytes, ending after a line break (or at the end of the file); with
    // toEnd, up to the end whatever it is.
    bool next(QByteArray* bytes, qint64 max, QString* error, bool toEnd = false) {
        bytes->append(rest_);
        rest_.clear();
        for (;;) {
            if (!reader_.read(bytes, max, error)) {
                return false;
            }
            const qsizetype lineEnd = bytes->lastIndexOf('\n');
            if (reader_.atEnd() || toEnd) {
                return true;
            }
            if (lineEnd >= 0) {
                // A lone CR at the very end may be the first half of a CRLF: it waits too.
                rest_ = bytes->sliced(lineEnd + 1);
                bytes->truncate(lineEnd + 1);
                return true;
            }
            // A line longer than the piece: read on until it ends.
        }
    }

private:
    fileio::Reader& reader_;
    QByteArray rest_;
};

const QString kClosedWhileReading = QStringLiteral("読み込み中にウィンドウが閉じられました。");
const QString kCannotEncode = QStringLiteral("次の文字は %1 で保存できません: %2");

}  // namespace

RichTextControl::FileResult RichTextControl::FillFromFile(
    const QString& path, int type, const std::function<void(int)>& progress) {
    if (type == 1) {
        return fillPlainFile(path, false, progress);
    }
    QByteArray bytes;
    FileResult result;
    fileio::FileStamp stamp;
    if (!fileio::readAll(path, &bytes, &result.error, {.stamp = &stamp})) {
        return result;
    }
    result = fillRich(bytes);
    if (result.ok) {
        OnDisk = stamp;
    }
    return result;
}

RichTextControl::FileResult RichTextControl::FillFromFileLineByLine(
    const QString& path, const std::function<void(int)>& progress) {
    return fillPlainFile(path, true, progress);
}

RichTextControl::FileResult RichTextControl::Restore(const QString& raw, const QByteArray& rtf,
                                                     const encoding::TextFormat& format,
                                                     const encoding::LineSource& lines,
                                                     const QList<int>& origins) {
    if (rtf.isEmpty()) {
        // The origins count only if there is one for each line.
        const bool known = origins.size() == raw.count(QChar::ParagraphSeparator) + 1;
        return fillPlain({raw, format, lines, false}, {}, known ? origins : QList<int>());
    }
    const FileResult result = fillRich(rtf);
    PlainFormat = format;
    return result;
}

QList<int> RichTextControl::LineOrigins() const {
    QList<int> origins;
    origins.reserve(positions::paragraphCount(*document()));
    for (LineWalk line(*document(), {}, LineWalk::Text::None); line.next();) {
        origins.append(line.origin());
    }
    return origins;
}

RichTextControl::FileResult RichTextControl::fillPlainFile(const QString& path, bool lineByLine,
                                                           const std::function<void(int)>& progress,
                                                           bool whole) {
    FileResult result;
    fileio::FileStamp stamp;
    fileio::Reader reader;
    if (!reader.open(path, &result.error, {.stamp = &stamp})) {
        return result;
    }
    // A large file shows from its first megabytes on: the encoding is found on them, and the
    // rest is read, decoded and shown piece by piece, each piece checked to decode in it.
    const bool large = !whole && reader.size() > kStreamFrom;
    LineReader lines(reader);
    QByteArray bytes;
    if (!lines.next(&bytes, large ? kFirstPiece : reader.size() + 1, &result.error)) {
        return result;
    }
    encoding::Decoded decoded = encoding::decode(bytes);
    const bool streams = !reader.atEnd() && !decoded.format.codec.startsWith("UTF-16");
    if (!streams) {
        if (!reader.atEnd()) {
            if (!lines.next(&bytes, std::numeric_limits<qint64>::max(), &result.error, true)) {
                return result;
            }
            decoded = encoding::decode(bytes);
        }
        bytes = QByteArray();
        if (lineByLine) {
            encoding::endWithLineBreak(&decoded);
        }
        result = fillPlain(std::move(decoded), progress);
        if (result.ok) {  // the control is still there
            OnDisk = stamp;
        }
        return result;
    }
    // Pure ASCII reads the same in every encoding here: what follows it decides.
    const bool asciiStart = isAscii(bytes);
    TextStore* built = newDocument();
    encoding::Decoded read{{}, decoded.format, std::move(decoded.lines), decoded.damaged};
    plaindocument::Filler filler(built, &read.lines, read.format.lineEnding);
    filler.takeWholePieces();
    const QPointer<RichTextControl> self(this);
    // The bytes read when the piece going in was: the reader goes on meanwhile.
    qint64 done = reader.done();
    const auto between = [&](qsizetype) {
        return betweenPieces(built, progress, int(100 * done / std::max<qint64>(1, reader.size())));
    };
    QString text = std::move(decoded.text);
    // The next piece, read and decoded on a thread of its own while this one goes in.
    struct Next {
        bool ok = false;
        QString error;
        QByteArray bytes;
        encoding::Decoded decoded;
    };
    for (;;) {
        if (lineByLine && reader.atEnd()) {
            encoding::Decoded last{std::move(text), read.format, {}, false};
            encoding::endWithLineBreak(&last);
            text = std::move(last.text);
            if (last.lines.addedFinalBreak) {
                read.lines.endings.append(char(encoding::LineEnding::None));
                read.lines.addedFinalBreak = true;
            }
        }
        done = reader.done();
        std::future<Next> upcoming;
        if (!reader.atEnd()) {
            upcoming = std::async(std::launch::async, [&lines, &format = read.format] {
                Next next;
                next.ok = lines.next(&next.bytes, kPiece, &next.error);
                if (next.ok) {
                    next.decoded = encoding::decodeAs(next.bytes, format);
                }
                return next;
            });
        }
        // (A return waits for the next piece: the future's end does.)
        if (!filler.append(text, between) || !between(0)) {
            if (!self.isNull()) {
                loading_ = false;
            }
            result.error = kClosedWhileReading;
            return result;
        }
        if (!upcoming.valid()) {
            break;
        }
        Next next = upcoming.get();
        if (!next.ok) {
            // The part read stays, unlocked, with the reason.
            result.error = next.error;
            loading_ = false;
            applyLock();
            return result;
        }
        encoding::Decoded& piece = next.decoded;
        if ((piece.damaged && !read.damaged) || (asciiStart && !isAscii(next.bytes)) ||
            !filler.takes(piece.text)) {
            // The start said otherwise than the whole file says (or the file holds a character
            // that the groups of lines begun take for a break): read it again as a whole.
            loading_ = false;
            return fillPlainFile(path, lineByLine, progress, true);
        }
        text = std::move(piece.text);
        encoding::appendLines(&read, std::move(piece));
    }
    PlainFormat = read.format;
    plainSource_ = std::move(read.lines);
    result.damaged = read.damaged;
    loading_ = false;
    applyLock();
    adoptDocument(built);
    OnDisk = stamp;
    result.ok = true;
    return result;
}

RichTextControl::FileResult RichTextControl::fillPlain(encoding::Decoded decoded,
                                                       const std::function<void(int)>& progress,
                                                       const QList<int>& origins) {
    // Built in a document of its own, which the view shows once its first piece is in: the rest
    // goes in behind it with the user's events let run between the pieces, while the document
    // is locked and reports no change. The window may be closed meanwhile.
    FileResult result;
    result.damaged = decoded.damaged;
    TextStore* built = newDocument();
    const bool whole = plaindocument::fill(
        built, decoded, [&](int percent) { return betweenPieces(built, progress, percent); },
        origins);
    if (!whole) {
        result.error = kClosedWhileReading;
        return result;
    }
    PlainFormat = decoded.format;
    plainSource_ = std::move(decoded.lines);
    loading_ = false;
    applyLock();
    adoptDocument(built);
    result.ok = true;
    return result;
}

bool RichTextControl::betweenPieces(QTextDocument* built, const std::function<void(int)>& progress,
                                    int percent) {
    if (document() != built) {
        loading_ = true;
        applyLock();
        attachDocument(built);
    }
    if (progress) {
        progress(percent);
    }
    const QPointer<RichTextControl> self(this);
    QCoreApplication::processEvents();
    return !self.isNull();
}

RichTextControl::FileResult RichTextControl::fillRich(const QByteArray& bytes) {
    // Built away from the view too: a document that a view lays out would lay a paragraph out
    // again after every run that goes into it.
    FileResult result;
    TextStore* built = newDocument();
    if (!rtf::read(bytes, built, &result.error)) {
        delete built;
        return result;
    }
    paragraphs::cutLong(built);
    plainSource_ = {};
    adoptDocument(built);
    result.ok = true;
    return result;
}

TextStore* RichTextControl::newDocument() {
    auto* built = new TextStore(this);
    built->setDefaultFont(font());
    built->setUndoRedoEnabled(false);
    built->setDocumentLayout(new ParagraphLayout(built));
    return built;
}

void RichTextControl::adoptDocument(QTextDocument* built) {
    built->setUndoRedoEnabled(true);
    // A large file's document is shown already, since its first piece.
    if (document() != built) {
        attachDocument(built);
        moveCursor(QTextCursor::Start);
    }
    emit Change();
}

RichTextControl::FileResult RichTextControl::SaveFile(const QString& path, int type,
                                                      const fileio::FileStamp* expected) {
    FileResult result;
    fileio::FileWriter file(path, expected);
    bool ok = file.open();
    if (ok && type == 0) {
        ok = file.write(rtf::write(*document()));
    } else if (ok) {
        QString unencodable;
        ok = plaindocument::write(
            *document(), PlainFormat, plainSource_,
            [&file](QByteArrayView bytes) { return file.write(bytes); }, &unencodable);
        if (!unencodable.isEmpty()) {
            file.cancel();
            result.error = kCannotEncode.arg(QString::fromLatin1(PlainFormat.codec), unencodable);
        }
    }
    result.ok = ok && file.commit();
    if (!result.ok && result.error.isEmpty()) {
        result.error = file.errorString();
    }
    if (result.ok) {
        OnDisk = file.written();
    }
    result.outcome = file.outcome();
    return result;
}
