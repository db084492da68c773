#include "document/TextFile.h"

#include <QTextDocument>
#include <algorithm>
#include <future>
#include <limits>
#include <utility>

#include "files/encoding/PlainDocument.h"
#include "files/rtf/Rtf.h"
#include "text/Paragraphs.h"
#include "text/TextStore.h"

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

TextFile::Result TextFile::read(const QString& path, int type, bool lineByLine,
                                const Stores& stores, TextStore** built) {
    if (type == 1) {
        return readPlain(path, lineByLine, stores, built);
    }
    QByteArray bytes;
    Result result;
    fileio::FileStamp stamp;
    if (!fileio::readAll(path, &bytes, &result.error, {.stamp = &stamp})) {
        return result;
    }
    result = fillRich(bytes, stores, built);
    if (result.ok) {
        OnDisk = stamp;
    }
    return result;
}

TextFile::Result TextFile::restore(const QString& raw, const QByteArray& rtf,
                                   const encoding::TextFormat& format,
                                   const encoding::LineSource& lines, const QList<int>& origins,
                                   const Stores& stores, TextStore** built) {
    if (rtf.isEmpty()) {
        const bool known = origins.size() == raw.count(QChar::ParagraphSeparator) + 1;
        return fillPlain({raw, format, lines, false}, stores, built,
                         known ? origins : QList<int>());
    }
    const Result result = fillRich(rtf, stores, built);
    PlainFormat = format;
    return result;
}

TextFile::Result TextFile::readPlain(const QString& path, bool lineByLine, const Stores& stores,
                                     TextStore** built, bool whole) {
    Result result;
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
    // In the encoding the user chose (or the page declares), once; else as detected.
    const QByteArray codec = std::exchange(readIn_, QByteArray());
    const bool onlyIfItDecodes = onlyIfItDecodes_;
    const auto decode = [&](const QByteArray& read) {
        if (codec.isEmpty() || (onlyIfItDecodes && encoding::hasByteOrderMark(read))) {
            return encoding::decode(read);
        }
        encoding::Decoded in = encoding::decodeIn(read, codec);
        return onlyIfItDecodes && in.damaged ? encoding::decode(read) : in;
    };
    encoding::Decoded decoded = decode(bytes);
    const bool streams = !reader.atEnd() && !decoded.format.codec.startsWith("UTF-16");
    if (!streams) {
        if (!reader.atEnd()) {
            if (!lines.next(&bytes, std::numeric_limits<qint64>::max(), &result.error, true)) {
                return result;
            }
            decoded = decode(bytes);
        }
        bytes = QByteArray();
        if (lineByLine) {
            encoding::endWithLineBreak(&decoded);
        }
        result = fillPlain(std::move(decoded), stores, built);
        if (result.ok) {  // the owner is still there
            OnDisk = stamp;
        }
        return result;
    }
    // Pure ASCII reads the same in every encoding here: what follows it decides.
    const bool asciiStart = isAscii(bytes);
    TextStore* store = stores.make();
    *built = store;
    encoding::Decoded read{{}, decoded.format, std::move(decoded.lines), decoded.damaged};
    plaindocument::Filler filler(store, &read.lines, read.format.lineEnding);
    filler.takeWholePieces();
    // The bytes read when the piece going in was: the reader goes on meanwhile.
    qint64 done = reader.done();
    const auto between = [&](qsizetype) {
        return stores.between(store, int(100 * done / std::max<qint64>(1, reader.size())));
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
            // The owner went away, and this object with it: nothing of it is touched.
            result.error = kClosedWhileReading;
            return result;
        }
        if (!upcoming.valid()) {
            break;
        }
        Next next = upcoming.get();
        if (!next.ok) {
            // The part read stays, with the reason.
            result.error = next.error;
            return result;
        }
        encoding::Decoded& piece = next.decoded;
        if ((piece.damaged && !read.damaged) || (asciiStart && !isAscii(next.bytes)) ||
            !filler.takes(piece.text)) {
            // The start said otherwise than the whole file says (or the file holds a character
            // that the groups of lines begun take for a break): read it again as a whole, in
            // the encoding chosen if one was.
            readIn_ = codec;
            onlyIfItDecodes_ = onlyIfItDecodes;
            return readPlain(path, lineByLine, stores, built, true);
        }
        text = std::move(piece.text);
        encoding::appendLines(&read, std::move(piece));
    }
    PlainFormat = read.format;
    plainSource_ = std::move(read.lines);
    result.damaged = read.damaged;
    OnDisk = stamp;
    result.ok = true;
    return result;
}

TextFile::Result TextFile::fillPlain(encoding::Decoded decoded, const Stores& stores,
                                     TextStore** built, const QList<int>& origins) {
    // Built in a store of its own, which the owner may show once its first piece is in.
    Result result;
    result.damaged = decoded.damaged;
    TextStore* store = stores.make();
    *built = store;
    const bool whole = plaindocument::fill(
        store, decoded, [&](int percent) { return stores.between(store, percent); }, origins);
    if (!whole) {
        result.error = kClosedWhileReading;
        return result;
    }
    PlainFormat = decoded.format;
    plainSource_ = std::move(decoded.lines);
    result.ok = true;
    return result;
}

TextFile::Result TextFile::fillRich(const QByteArray& bytes, const Stores& stores,
                                    TextStore** built) {
    Result result;
    TextStore* store = stores.make();
    if (!rtf::read(bytes, store, &result.error)) {
        delete store;
        return result;
    }
    paragraphs::cutLong(store);
    plainSource_ = {};
    *built = store;
    result.ok = true;
    return result;
}

void TextFile::ChangeEncoding(const QByteArray& codec, bool bom) {
    if (codec != PlainFormat.codec) {
        // The bytes a line was read from, and the file's own spellings of characters, are of
        // the old encoding.
        plainSource_.spelled.clear();
        PlainFormat.preferredBytes.clear();
    }
    PlainFormat.codec = codec;
    PlainFormat.bom = bom;
}

void TextFile::ChangeLineEnding(encoding::LineEnding ending) {
    // Without a line's own ending, each line is written with the format's.
    plainSource_.endings.clear();
    PlainFormat.lineEnding = ending;
}

bool TextFile::KeepsOwnEndings() const {
    const QByteArray& endings = plainSource_.endings;
    return std::any_of(endings.begin(), endings.end(), [&](char e) {
        return e != char(encoding::LineEnding::None) && e != char(PlainFormat.lineEnding);
    });
}

TextFile::Result TextFile::save(const QTextDocument& document, const QString& path, int type,
                                const fileio::FileStamp* expected, const QFont& base) {
    Result result;
    fileio::FileWriter file(path, expected);
    bool ok = file.open();
    if (ok && type == 0) {
        ok = file.write(rtf::write(document, base));
    } else if (ok) {
        QString unencodable;
        ok = plaindocument::write(
            document, PlainFormat, plainSource_,
            [&file](QByteArrayView bytes) { return file.write(bytes); }, &unencodable);
        if (!unencodable.isEmpty()) {
            file.cancel();
            result.error = kCannotEncode.arg(QString::fromLatin1(PlainFormat.codec), unencodable);
            result.unencodable = unencodable;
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
