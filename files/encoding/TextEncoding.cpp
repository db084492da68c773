#include "files/encoding/TextEncoding.h"

#include <langinfo.h>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

namespace encoding {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
const QByteArray kUtf8 = "UTF-8";
const QByteArray kCp932 = "Shift_JIS";
const QByteArray kEucJp = "EUC-JP";

bool isEscape(QChar c) {
    return c.unicode() >= 0xDC00 && c.unicode() <= 0xDCFF;
}

// ICU's CP932 table follows the IBM PC in three control codes (0x1A, 0x1C and 0x7F read as
// U+001C, U+007F and U+001A); Windows reads every byte below 0x80 as itself.
char16_t cp932ControlFromIcu(char16_t u) {
    switch (u) {
        case 0x1C:
            return 0x1A;
        case 0x7F:
            return 0x1C;
        case 0x1A:
            return 0x7F;
        default:
            return u;
    }
}

char16_t cp932ControlToIcu(char16_t u) {
    switch (u) {
        case 0x1A:
            return 0x1C;
        case 0x1C:
            return 0x7F;
        case 0x7F:
            return 0x1A;
        default:
            return u;
    }
}

bool isAscii(const QByteArray& bytes) {
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Length of the valid UTF-8 sequence at i, or 0.
int utf8SequenceLength(const QByteArray& b, qsizetype i) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
    const unsigned char c = at(i);
    if (c < 0x80) {
        return 1;
    }
    int length = 0;
    unsigned lowest = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > b.size()) {
        return 0;
    }
    unsigned code = c & (0xFF >> (length + 1));
    for (int k = 1; k < length; ++k) {
        if ((at(i + k) & 0xC0) != 0x80) {
            return 0;
        }
        code = (code << 6) | (at(i + k) & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

// Length of the next character's bytes for the double-byte Japanese encodings, by lead byte.
int japaneseSequenceLength(const QByteArray& b, qsizetype i, const QByteArray& codec) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c < 0x80) {
        return 1;
    }
    if (codec == kCp932) {
        if (c >= 0xA1 && c <= 0xDF) {
            return 1;  // half-width katakana
        }
        return 2;
    }
    return c == 0x8F ? 3 : 2;  // EUC-JP: JIS X 0212 takes three bytes
}

// UTF-16 by hand: a unit that is half of no pair, and an odd last byte, are kept as escaped bytes.
QString decodeUtf16(const QByteArray& bytes, bool littleEndian, bool* damaged) {
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    const auto byteAt = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const auto unitAt = [&](qsizetype k) -> char16_t {
        return littleEndian ? char16_t(byteAt(k) | (byteAt(k + 1) << 8))
                            : char16_t((byteAt(k) << 8) | byteAt(k + 1));
    };
    const auto escape = [&](qsizetype k) {
        text += QChar(char16_t(kEscapeBase + byteAt(k)));
        *damaged = true;
    };
    qsizetype i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        const QChar unit(unitAt(i));
        if (!unit.isSurrogate()) {
            text += unit;
        } else if (unit.isHighSurrogate() && i + 3 < bytes.size() &&
                   QChar(unitAt(i + 2)).isLowSurrogate()) {
            text += unit;
            text += QChar(unitAt(i + 2));
            i += 2;
        } else {
            escape(i);
            escape(i + 1);
        }
    }
    if (i < bytes.size()) {
        escape(i);
    }
    return text;
}

bool decodesStrictly(const QByteArray& bytes, const QByteArray& codec, QString* out) {
    QStringDecoder decoder(codec.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid()) {
        return false;
    }
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) {
        return false;
    }
    if (codec == kCp932) {
        for (QChar& c : text) {
            c = QChar(cp932ControlFromIcu(c.unicode()));
        }
    }
    if (codec != kUtf8 && !codec.startsWith("UTF-16")) {
        // The Japanese tables pass stray bytes through as C1 controls, which no Japanese text
        // holds: count them as not decoding.
        for (QChar c : text) {
            if (c.unicode() >= 0x80 && c.unicode() <= 0x9F) {
                return false;
            }
        }
    }
    if (out) {
        *out = std::move(text);
    }
    return true;
}

// Decodes character by character, escaping every byte that does not decode.
// With preferred, also collects the characters whose bytes in the file differ from what the
// encoder writes for them (CP932's NEC-selected IBM extensions, its duplicate NEC symbols).
QString decodeEscaping(const QByteArray& bytes, const QByteArray& codec,
                       QHash<char32_t, QByteArray>* preferred = nullptr) {
    QString text;
    text.reserve(bytes.size());
    const bool utf8 = codec == kUtf8;
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += QChar(c);
            ++i;
            continue;
        }
        const int length =
            utf8 ? utf8SequenceLength(bytes, i) : japaneseSequenceLength(bytes, i, codec);
        if (length > 0 && i + length <= bytes.size()) {
            // A decoder's error is sticky: a fresh one for every character.
            QString piece;
            const QByteArray raw = bytes.mid(i, length);
            if (decodesStrictly(raw, codec, &piece) && !piece.isEmpty()) {
                if (preferred && length > 1) {
                    QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
                    if (QByteArray(encoder.encode(piece)) != raw) {
                        preferred->insert(piece.toUcs4().value(0), raw);
                    }
                }
                text += piece;
                i += length;
                continue;
            }
        }
        text += QChar(char16_t(kEscapeBase + c));
        ++i;
    }
    return text;
}

// How Japanese a decoded text looks: kana and common kanji count for it, half-width katakana
// runs and private-use or rare symbols against it.
int japaneseScore(const QString& text) {
    int score = 0;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if ((u >= 0x3040 && u <= 0x30FF) || (u >= 0x3000 && u <= 0x303F)) {
            score += 2;  // kana, Japanese punctuation
        } else if (u >= 0x4E00 && u <= 0x9FFF) {
            score += 1;
        } else if (u >= 0xFF61 && u <= 0xFF9F) {
            score -= 1;  // half-width katakana: what EUC-JP looks like read as CP932
        } else if (u >= 0xE000 && u <= 0xF8FF) {
            score -= 3;
        } else if (u >= 0x80 && u < 0x3000) {
            score -= 1;
        }
    }
    return score;
}

LineEnding firstLineEnding(const QString& text, LineEnding otherwise) {
    // A plain scan: a regular expression refuses text that holds escaped bytes (lone surrogates).
    const auto it =
        std::find_if(text.begin(), text.end(), [](QChar c) { return c == u'\r' || c == u'\n'; });
    if (it == text.end()) {
        return otherwise;
    }
    const qsizetype i = it - text.begin();
    if (text[i] == u'\n') {
        return LineEnding::LF;
    }
    return i + 1 < text.size() && text[i + 1] == u'\n' ? LineEnding::CRLF : LineEnding::CR;
}

bool isValidUtf8(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceLength(bytes, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

// Whether the bytes follow the encoding's lead and trail byte ranges; stops at the first that
// does not.
bool hasJapaneseStructure(const QByteArray& bytes, const QByteArray& codec) {
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const bool sjis = codec == kCp932;
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char c = at(i);
        const int length = japaneseSequenceLength(bytes, i, codec);
        if (i + length > bytes.size()) {
            return false;
        }
        if (length > 1) {
            const unsigned char trail = at(i + length - 1);
            const bool ok = sjis ? ((c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)) &&
                                       trail >= 0x40 && trail <= 0xFC && trail != 0x7F
                                 : (c == 0x8E || c == 0x8F || (c >= 0xA1 && c <= 0xFE)) &&
                                       trail >= 0xA1 && trail <= 0xFE;
            if (!ok) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

// Whether any character stands in a row that the encoder may write otherwise: CP932's NEC row
// 13 (0x87), NEC-selected IBM extensions (0xED, 0xEE) and IBM extensions (0xFA to 0xFC); EUC-JP's
// JIS X 0212 (0x8F) and NEC row 13 (0xAD).
bool hasAlternateSpellings(const QByteArray& bytes, const QByteArray& codec) {
    for (qsizetype i = 0; i < bytes.size();) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        const int length = japaneseSequenceLength(bytes, i, codec);
        if (length > 1 && (codec == kCp932 ? (c == 0x87 || c == 0xED || c == 0xEE || c >= 0xFA)
                                           : (c == 0x8F || c == 0xAD))) {
            return true;
        }
        i += length;
    }
    return false;
}

}  // namespace

QString decodeWith(const QByteArray& bytes, const QByteArray& codec, bool* damaged) {
    bool unused = false;
    bool& flag = damaged ? *damaged : unused;
    flag = false;
    if (codec.startsWith("UTF-16")) {
        return decodeUtf16(bytes, codec == "UTF-16LE", &flag);
    }
    QString text;
    if (decodesStrictly(bytes, codec, &text)) {
        return text;
    }
    flag = true;
    return decodeEscaping(bytes, codec);
}

Decoded decode(const QByteArray& bytes) {
    Decoded result;
    result.format = defaultFormat();
    QByteArray body = bytes;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        result.format.codec = kUtf8;
        result.format.bom = true;
        body = bytes.mid(3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        result.format.codec = "UTF-16LE";
        result.format.bom = true;
        body = bytes.mid(2);
    } else if (bytes.startsWith("\xFE\xFF")) {
        result.format.codec = "UTF-16BE";
        result.format.bom = true;
        body = bytes.mid(2);
    } else if (isAscii(bytes)) {
        // Pure ASCII reads the same in every candidate: keep the desktop's own.
        result.text = QString::fromLatin1(bytes);
    } else if (isValidUtf8(bytes) && decodesStrictly(bytes, kUtf8, &result.text)) {
        result.format.codec = kUtf8;
    } else {
        QString sjis, euc;
        // A cheap look at the byte structure first: most files are plainly one or the other.
        const bool isSjis =
            hasJapaneseStructure(bytes, kCp932) && decodesStrictly(bytes, kCp932, &sjis);
        const bool isEuc =
            hasJapaneseStructure(bytes, kEucJp) && decodesStrictly(bytes, kEucJp, &euc);
        if (isSjis && (!isEuc || japaneseScore(sjis) >= japaneseScore(euc))) {
            result.format.codec = kCp932;
            result.text = std::move(sjis);
        } else if (isEuc) {
            result.format.codec = kEucJp;
            result.text = std::move(euc);
        } else {
            // Decodes in nothing: keep the undecodable bytes, in the likelier encoding.
            const QString asUtf8 = decodeEscaping(bytes, kUtf8);
            const QString asSjis = decodeEscaping(bytes, kCp932);
            const auto escapes = [](const QString& t) {
                return std::count_if(t.begin(), t.end(), isEscape);
            };
            const bool utf8 = escapes(asUtf8) <= escapes(asSjis);
            result.format.codec = utf8 ? kUtf8 : kCp932;
            result.text = utf8 ? asUtf8 : asSjis;
            result.damaged = true;
        }
    }
    if (result.format.bom) {
        result.text = decodeWith(body, result.format.codec, &result.damaged);
    }
    result.format.lineEnding = firstLineEnding(result.text, result.format.lineEnding);
    const QByteArray codec = result.format.codec;
    if (codec == kCp932 || codec == kEucJp) {
        QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
        if (hasAlternateSpellings(bytes, codec) &&
            QByteArray(encoder.encode(result.text)) != bytes) {
            decodeEscaping(bytes, codec, &result.format.preferredBytes);
        }
    }
    return result;
}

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

QString linesWithCrLf(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 32 + 2);
    for (const QString& line : splitLines(text)) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

QString withLineEnding(const QString& text, LineEnding ending) {
    // Every break to LF first, then to the wanted ending; QString::replace scans fast.
    QString out = text;
    if (out.contains(u'\r')) {
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        out.replace(u'\r', u'\n');
    }
    if (ending == LineEnding::CRLF) {
        out.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    } else if (ending == LineEnding::CR) {
        out.replace(u'\n', u'\r');
    }
    return out;
}

Encoder::Encoder(const TextFormat& format)
    : format_(format),
      encoder_(format.codec.constData(), QStringConverter::Flag::Stateless),
      japanese_(format.codec == kCp932 || format.codec == kEucJp),
      cp932_(format.codec == kCp932) {
    if (format.bom) {
        result_.bytes = format.codec == kUtf8        ? QByteArray("\xEF\xBB\xBF")
                        : format.codec == "UTF-16LE" ? QByteArray("\xFF\xFE")
                                                     : QByteArray("\xFE\xFF");
    }
}

void Encoder::appendLineBreak() {
    static const QString crlf = QStringLiteral("\r\n");
    static const QString lf = QStringLiteral("\n");
    static const QString cr = QStringLiteral("\r");
    append(format_.lineEnding == LineEnding::CRLF ? crlf
           : format_.lineEnding == LineEnding::LF ? lf
                                                  : cr);
}

void Encoder::append(QStringView input) {
    if (!encoder_.isValid()) {
        result_.unencodable = input.left(1).toString();
        return;
    }
    QStringView text = input;
    if (cp932_) {
        // The characters Windows writes through their full-width twins.
        static const QHash<char16_t, char16_t> oneWay = {{0x301C, 0xFF5E}, {0x2212, 0xFF0D},
                                                         {0x2016, 0x2225}, {0x00A2, 0xFFE0},
                                                         {0x00A3, 0xFFE1}, {0x00AC, 0xFFE2}};
        scratch_ = input.toString();
        for (QChar& c : scratch_) {
            if (const auto it = oneWay.constFind(c.unicode()); it != oneWay.cend()) {
                c = QChar(*it);
            } else {
                c = QChar(cp932ControlToIcu(c.unicode()));
            }
        }
        text = scratch_;
    }
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart) {
            result_.bytes += encoder_.encode(text.sliced(runStart, end - runStart));
        }
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isEscape(c) && (i == 0 || !text[i - 1].isHighSurrogate())) {
            flush(i);
            result_.bytes += char(c.unicode() - kEscapeBase);
            runStart = i + 1;
            continue;
        }
        if (!japanese_ || c.unicode() < 0x80) {
            continue;
        }
        char32_t code = c.unicode();
        qsizetype width = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, text[i + 1]);
            width = 2;
        }
        if (const auto preferred = format_.preferredBytes.constFind(code);
            preferred != format_.preferredBytes.cend()) {
            flush(i);
            result_.bytes += *preferred;
            runStart = i + width;
            i += width - 1;
            continue;
        }
        // Each distinct character is tried once on its own.
        auto it = checked_.find(code);
        if (it == checked_.end()) {
            QStringEncoder probe(format_.codec.constData(), QStringConverter::Flag::Stateless);
            const QByteArray bytes = probe.encode(text.sliced(i, width));
            it = checked_.insert(code, !probe.hasError() && !bytes.isEmpty());
            if (!*it) {
                result_.unencodable += text.sliced(i, width);
            }
        }
        i += width - 1;
    }
    flush(text.size());
}

Encoded Encoder::finish() {
    if (encoder_.hasError() && result_.unencodable.isEmpty()) {
        result_.unencodable = QStringLiteral("?");
    }
    if (!result_.ok()) {
        result_.bytes.clear();
    }
    return std::move(result_);
}

Encoded encode(const QString& input, const TextFormat& format) {
    Encoder encoder(format);
    encoder.append(withLineEnding(input, format.lineEnding));
    return encoder.finish();
}

TextFormat defaultFormat() {
    TextFormat format;
    const QByteArray codeset = QByteArray(nl_langinfo(CODESET)).toUpper();
    if (codeset == "EUC-JP" || codeset == "EUCJP") {
        format.codec = kEucJp;
    } else if (codeset.contains("SJIS") || codeset.contains("SHIFT") || codeset == "CP932") {
        format.codec = kCp932;
    } else {
        format.codec = kUtf8;
    }
    format.lineEnding = LineEnding::LF;
    return format;
}

}  // namespace encoding
