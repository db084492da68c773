// The lines of a file: its breaks to paragraphs and back, each line's ending and spelling.
#include <QString>
#include <QStringList>

#include "files/encoding/Codecs.h"
#include "files/encoding/TextEncoding.h"

namespace encoding {

using namespace codecs;

namespace {

// U+2029 counts as a break because the text uses it between lines: one found in the file needs an
// ending of its own (PS), or the endings would no longer match the lines.
bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The lines of a text with the file's breaks, in place: every break becomes one U+2029 and its
// kind is recorded.
void toDocumentLines(QString* text, QByteArray* endings) {
    // Endings get one entry per line, not per break: "a\r\nb\n" becomes two lines and an empty
    // third, with the endings CRLF, LF, None.
    endings->clear();
    QChar* const data = text->data();
    const qsizetype size = text->size();
    // Writing in place is sound because out never gets ahead of in: a break takes one character
    // where it was one or two.
    qsizetype out = 0;
    for (qsizetype in = 0; in < size; ++in) {
        const char16_t c = data[in].unicode();
        if (!isLineBreak(c)) {
            data[out++] = data[in];
            continue;
        }
        LineEnding ending = c == u'\n' ? LineEnding::LF : LineEnding::PS;
        if (c == u'\r') {
            const bool pair = in + 1 < size && data[in + 1] == u'\n';
            // The LF of a pair is skipped here, or it would count as a second, empty line.
            ending = pair ? LineEnding::CRLF : LineEnding::CR;
            in += pair;
        }
        endings->append(char(ending));
        data[out++] = QChar::ParagraphSeparator;
    }
    // The last line has no break after it, so even an empty text has one entry.
    endings->append(char(LineEnding::None));
    text->truncate(out);
}

// The ending most lines have, or otherwise when the text has no break at all. On a tie max_element
// returns the first, so the kind with the lowest value wins.
LineEnding mostFrequent(const QByteArray& endings, LineEnding otherwise) {
    std::array<qsizetype, 5> counts{};
    for (char e : endings) {
        if (e >= 0 && e < char(counts.size())) {
            ++counts[static_cast<unsigned char>(e)];
        }
    }
    // None marks a line without a break and must not win: a text of one line would else get it as
    // its usual ending.
    counts[static_cast<int>(LineEnding::None)] = 0;
    const auto best = std::max_element(counts.begin(), counts.end());
    return *best == 0 ? otherwise : LineEnding(best - counts.begin());
}

// The result is a view into bytes, which must outlive it. The format must be the one found for
// these bytes, since the mark's length is cut off unchecked.
QByteArrayView bodyOf(const QByteArray& bytes, const TextFormat& format) {
    const qsizetype bom = !format.bom ? 0 : format.codec == kUtf8 ? 3 : 2;
    return QByteArrayView(bytes).sliced(bom);
}

// Offsets and lengths are in bytes of the body, not characters; length leaves the ending out.
struct ByteLine {
    qsizetype start, length;
    LineEnding ending;
    qsizetype endingLength;
};

// The lines of the bytes, found where the decoded text has its breaks: a break is ASCII (or
// U+2029 in UTF-8) in every encoding here, and never part of another character.
QList<ByteLine> byteLines(QByteArrayView body, const QByteArray& codec) {
    QList<ByteLine> lines;
    const bool utf16 = codec.startsWith("UTF-16");
    const bool little = codec == "UTF-16LE";
    const int unit = utf16 ? 2 : 1;
    const auto at = [&](qsizetype k) -> char16_t {
        if (!utf16) {
            return static_cast<unsigned char>(body[k]);
        }
        const auto b0 = static_cast<unsigned char>(body[k]);
        const auto b1 = static_cast<unsigned char>(body[k + 1]);
        return little ? char16_t(b0 | b1 << 8) : char16_t(b0 << 8 | b1);
    };
    // An odd last byte in UTF-16 is no whole unit; leaving it out keeps at() from reading past the
    // end.
    const qsizetype end = body.size() - (utf16 ? body.size() % 2 : 0);
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; i += unit) {
        const char16_t c = at(i);
        LineEnding ending = LineEnding::None;
        int units = 1;
        if (c == u'\n') {
            ending = LineEnding::LF;
        } else if (c == u'\r') {
            const bool pair = i + unit < end && at(i + unit) == u'\n';
            ending = pair ? LineEnding::CRLF : LineEnding::CR;
            units = pair ? 2 : 1;
        } else if (utf16
                       ? c == QChar::ParagraphSeparator
                       : codec == kUtf8 && c == 0xE2 && body.sliced(i).startsWith("\xE2\x80\xA9")) {
            ending = LineEnding::PS;
            units = utf16 ? 1 : 3;
        } else {
            continue;
        }
        lines.append({start, i - start, ending, qsizetype(units) * unit});
        // Steps to the last unit of the break, and the loop steps past it. A CRLF at byte 4 in
        // UTF-16 has two units: i becomes 6, start 8, and the loop goes on at 8.
        i += (units - 1) * unit;
        start = i + unit;
    }
    // Runs to the end of the body, not to end, so that an odd last byte stays in the last line's
    // bytes.
    lines.append({start, body.size() - start, LineEnding::None, 0});
    return lines;
}

bool encodesTo(const TextFormat& format, QStringView text, const QByteArray& bytes) {
    Encoder encoder(format);
    encoder.append(text);
    return encoder.unencodable().isEmpty() && encoder.take() == bytes;
}

}  // namespace

namespace {
// The lines of text decoded from body, with what a save needs to write them back.
Decoded toLines(QByteArrayView body, DecodedText read) {
    Decoded result;
    result.format = std::move(read.format);
    result.damaged = read.damaged;
    // Most files come back whole from their text; otherwise line by line, keeping the bytes of
    // every line that would come back otherwise. Text that UTF-8 decoded without a fault always
    // encodes back to its bytes.
    {
        // This check spares valid UTF-8 the encoding and comparing of the whole text.
        const bool cleanUtf8 = result.format.codec == kUtf8 && !result.damaged;
        Encoder encoder(result.format);
        if (!cleanUtf8) {
            encoder.append(read.text);
        }
        const bool same = cleanUtf8 || (encoder.unencodable().isEmpty() && encoder.take() == body);
        if (same) {
            result.text = std::move(read.text);
            toDocumentLines(&result.text, &result.lines.endings);
            result.format.lineEnding = mostFrequent(result.lines.endings, result.format.lineEnding);
            return result;
        }
    }
    read.text.clear();
    // From here each line is decoded anew from its own bytes, so a fault in one line leaves the
    // spelling of the others alone.
    const QList<ByteLine> lines = byteLines(body, result.format.codec);
    result.text.reserve(body.size());
    result.lines.endings.reserve(lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const ByteLine& line = lines[n];
        const QByteArray raw = body.sliced(line.start, line.length).toByteArray();
        const QString text = decodeWith(raw, result.format.codec);
        // Only lines that would not come back are kept, by line number from 0, with both text and
        // bytes; the ending is not among the bytes.
        if (!encodesTo(result.format, text, raw)) {
            result.lines.spelled.insert(int(n), {text, raw});
        }
        if (n > 0) {
            result.text += QChar::ParagraphSeparator;
        }
        result.text += text;
        result.lines.endings.append(char(line.ending));
    }
    result.format.lineEnding = mostFrequent(result.lines.endings, result.format.lineEnding);
    return result;
}
}  // namespace

Decoded decode(const QByteArray& bytes) {
    DecodedText read = decodeText(bytes);
    // Taken before read is moved from, as it needs the format.
    const QByteArrayView body = bodyOf(bytes, read.format);
    return toLines(body, std::move(read));
}

// Expects bytes without their byte order mark: nothing is cut off here, whatever format.bom says.
// The format's line ending stays if the text has no break.
Decoded decodeAs(const QByteArray& bytes, const TextFormat& format) {
    DecodedText read;
    read.format = format;
    read.format.preferredBytes.clear();
    read.text = decodeWith(bytes, format.codec, &read.damaged);
    codecs::findPreferredBytes(bytes, read.text, &read.format);
    return toLines(bytes, std::move(read));
}

bool hasByteOrderMark(const QByteArray& bytes) {
    return bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
           bytes.startsWith("\xFE\xFF");
}

Decoded decodeIn(const QByteArray& bytes, const QByteArray& codec) {
    TextFormat format = defaultFormat();
    format.codec = codec;
    const QByteArray mark = codec == kUtf8        ? QByteArray("\xEF\xBB\xBF")
                            : codec == "UTF-16LE" ? QByteArray("\xFF\xFE")
                            : codec == "UTF-16BE" ? QByteArray("\xFE\xFF")
                                                  : QByteArray();
    // Only the mark of the codec asked for is cut off; the bytes of another mark are decoded as
    // text.
    format.bom = !mark.isEmpty() && bytes.startsWith(mark);
    return decodeAs(format.bom ? bytes.sliced(mark.size()) : bytes, format);
}

// Joins only the line records, damage and format; the piece's text is not added to the whole's.
// The whole must already have its last entry, None.
void appendLines(Decoded* whole, Decoded piece) {
    // The last line of the whole (empty, after a break) is where the piece's first line goes.
    const int offset = int(whole->lines.endings.size()) - 1;
    // The piece's first entry replaces that None. With LF, LF, None before and LF, None in the
    // piece, offset is 2 and the result LF, LF, LF, None.
    whole->lines.endings.chop(1);
    whole->lines.endings += piece.lines.endings;
    for (auto it = piece.lines.spelled.cbegin(); it != piece.lines.spelled.cend(); ++it) {
        whole->lines.spelled.insert(it.key() + offset, it.value());
    }
    whole->damaged = whole->damaged || piece.damaged;
    whole->format.preferredBytes.insert(piece.format.preferredBytes);
    whole->format.lineEnding = mostFrequent(whole->lines.endings, whole->format.lineEnding);
}

void endWithLineBreak(Decoded* decoded) {
    if (decoded->text.isEmpty() || decoded->text.endsWith(QChar::ParagraphSeparator)) {
        return;
    }
    decoded->text += QChar::ParagraphSeparator;
    // The line that was last keeps None as its ending, and the new empty line gets another; the
    // flag lets plaindocument::write() leave the added break out again.
    decoded->lines.endings.append(char(LineEnding::None));
    decoded->lines.addedFinalBreak = true;
}

// Splits at CR or CRLF; an LF alone stays within its line. A break at the very end adds no empty
// line: "a\r\nb\r" gives "a" and "b".
QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\r', start);
        if (end < 0) {
            end = text.size();
        }
        lines.append(text.mid(start, end - start));
        start = end + 1;
        if (end < text.size() && start < text.size() && text[start] == u'\n') {
            ++start;
        }
    }
    return lines;
}

QString withLineEnding(const QString& text, LineEnding ending) {
    // Every break to LF first, then to the wanted ending; QString::replace scans fast.
    QString out = text;
    if (out.contains(u'\r')) {
        // Pairs go first: replacing each CR before them would turn one CRLF into two breaks.
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(u'\r', u'\n');
    }
    // LF and None need no further step, as the breaks are LF by now.
    if (ending == LineEnding::CRLF) {
        out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    } else if (ending == LineEnding::CR) {
        out.replace(u'\n', u'\r');
    } else if (ending == LineEnding::PS) {
        out.replace(u'\n', QChar::ParagraphSeparator);
    }
    return out;
}

}  // namespace encoding
