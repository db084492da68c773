#include "files/encoding/TextEncoding.h"

#include <langinfo.h>
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <array>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace encoding {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
// What Encoder remembers of a character it cannot write (real bytes are never a lone NUL).
const QByteArray kUnencodable("\0", 1);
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

// U+FDD0 and U+FDD1 are noncharacters that a text document takes for the start and end of a
// frame (a paragraph end): read as undecodable bytes, so that every line stays one paragraph.
bool isFrameMarker(char32_t code) {
    return code == 0xFDD0 || code == 0xFDD1;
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
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
        isFrameMarker(code)) {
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
        if (!unit.isSurrogate() && !isFrameMarker(unit.unicode())) {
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

constexpr auto kStrict =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

// Decodes strictly; false on a fault or on a character a text document takes for structure.
bool decodesPiece(QByteArrayView bytes, const QByteArray& codec, QString* text) {
    // A BOM inside the text (a doubled one) is a character of the text, kept.
    QStringDecoder decoder(codec.constData(), kStrict);
    if (!decoder.isValid()) {
        return false;
    }
    *text = decoder.decode(bytes);
    return !decoder.hasError() && !text->contains(QChar(0xFDD0)) && !text->contains(QChar(0xFDD1));
}

// Large UTF-8 in pieces on threads of their own. A line feed byte is never part of another
// character, so the pieces end after one and decode alone exactly as in the whole.
constexpr qsizetype kParallelFrom = 4 << 20;

bool decodesUtf8InPieces(QByteArrayView bytes, QString* out) {
    const int count = std::clamp(int(std::thread::hardware_concurrency()), 2, 8);
    std::vector<qsizetype> starts{0};
    for (int i = 1; i < count; ++i) {
        const qsizetype from = std::max(starts.back(), bytes.size() * i / count);
        const qsizetype lineFeed = bytes.indexOf('\n', from);
        if (lineFeed < 0) {
            break;
        }
        starts.push_back(lineFeed + 1);
    }
    starts.push_back(bytes.size());
    const size_t pieces = starts.size() - 1;
    std::vector<QString> texts(pieces);
    std::vector<char> good(pieces, 0);
    {
        std::vector<std::jthread> workers;
        for (size_t i = 0; i < pieces; ++i) {
            workers.emplace_back([&, i] {
                good[i] = decodesPiece(bytes.sliced(starts[i], starts[i + 1] - starts[i]), kUtf8,
                                       &texts[i]);
            });
        }
    }
    if (std::find(good.begin(), good.end(), 0) != good.end()) {
        return false;
    }
    qsizetype total = 0;
    for (const QString& text : texts) {
        total += text.size();
    }
    out->clear();
    out->reserve(total);
    for (QString& text : texts) {
        out->append(text);
        text = QString();
    }
    return true;
}

bool decodesStrictly(QByteArrayView bytes, const QByteArray& codec, QString* out) {
    QString text;
    if (codec == kUtf8 && bytes.size() >= kParallelFrom) {
        if (!decodesUtf8InPieces(bytes, &text)) {
            return false;
        }
    } else if (!decodesPiece(bytes, codec, &text)) {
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

// Every character of CP932 or EUC-JP decoded on its own, once per run of the program: a
// decoder's error is sticky, and a fresh decoder for every character of a large damaged file
// would cost seconds.
class CharTable {
public:
    struct Entry {
        char16_t ch = 0;  // 0: the bytes do not decode
        // Encoding the character gives these bytes back (CP932 spells a few characters two ways).
        bool canonical = true;
    };

    static const CharTable& of(const QByteArray& codec) {
        static std::unique_ptr<CharTable> cp932, eucJp;
        std::unique_ptr<CharTable>& table = codec == kCp932 ? cp932 : eucJp;
        if (!table) {
            table.reset(new CharTable(codec == kCp932 ? kCp932 : kEucJp));
        }
        return *table;
    }

    // The character of the length bytes at i (the length by the lead byte); nullptr for none.
    const Entry* find(const QByteArray& b, qsizetype i, int length) const {
        const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b[k]); };
        const Entry* e = length == 1   ? &single_[at(i)]
                         : length == 2 ? &pairs_[at(i) << 8 | at(i + 1)]
                                       : &triples_[at(i + 1) << 8 | at(i + 2)];
        return e->ch ? e : nullptr;
    }

    // Bytes that read as a character the encoder cannot write (EUC-JP's JIS X 0212 ¬, say).
    const QByteArray* bytesFor(char16_t ch) const {
        const auto it = reverse_.constFind(ch);
        return it == reverse_.cend() ? nullptr : &*it;
    }

private:
    explicit CharTable(const QByteArray& codec) : single_(256), pairs_(1 << 16), triples_(1 << 16) {
        const auto bytes = [](std::initializer_list<int> values) {
            QByteArray raw;
            for (int v : values) {
                raw += char(v);
            }
            return raw;
        };
        const auto add = [&](Entry& entry, const QByteArray& raw) {
            QString piece;
            if (!decodesStrictly(raw, codec, &piece) || piece.size() != 1) {
                return;
            }
            QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
            const QByteArray back = encoder.encode(piece);
            entry = {piece[0].unicode(), !encoder.hasError() && back == raw};
            if ((encoder.hasError() || back.isEmpty()) && !reverse_.contains(piece[0].unicode())) {
                reverse_.insert(piece[0].unicode(), raw);
            }
        };
        if (codec == kCp932) {
            for (int c = 0xA1; c <= 0xDF; ++c) {
                add(single_[c], QByteArray(1, char(c)));
            }
            for (int lead = 0x81; lead <= 0xFC; ++lead) {
                if (lead > 0x9F && lead < 0xE0) {
                    continue;
                }
                for (int trail = 0x40; trail <= 0xFC; ++trail) {
                    if (trail != 0x7F) {
                        add(pairs_[lead << 8 | trail], bytes({lead, trail}));
                    }
                }
            }
            return;
        }
        for (int a = 0xA1; a <= 0xFE; ++a) {
            add(pairs_[0x8E << 8 | a], bytes({0x8E, a}));
            for (int b = 0xA1; b <= 0xFE; ++b) {
                add(pairs_[a << 8 | b], bytes({a, b}));
                add(triples_[a << 8 | b], bytes({0x8F, a, b}));
            }
        }
    }

    std::vector<Entry> single_, pairs_, triples_;
    QHash<char16_t, QByteArray> reverse_;
};

// Decodes character by character, escaping every byte that does not decode.
// With preferred, also collects the characters whose bytes in the file differ from what the
// encoder writes for them (CP932's NEC-selected IBM extensions, its duplicate NEC symbols).
QString decodeEscaping(const QByteArray& bytes, const QByteArray& codec,
                       QHash<char32_t, QByteArray>* preferred = nullptr) {
    QString text;
    text.reserve(bytes.size());
    const auto escape = [&](qsizetype i) {
        text += QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i])));
    };
    if (codec == kUtf8) {
        // Runs of valid sequences at once.
        QStringDecoder decoder(kUtf8.constData(), kStrict);
        qsizetype run = 0;
        for (qsizetype i = 0; i <= bytes.size();) {
            const int length = i < bytes.size() ? utf8SequenceLength(bytes, i) : 0;
            if (length > 0) {
                i += length;
                continue;
            }
            text += decoder.decode(QByteArrayView(bytes).sliced(run, i - run));
            if (i < bytes.size()) {
                escape(i);
            }
            run = ++i;
        }
        return text;
    }
    const CharTable& table = CharTable::of(codec);
    for (qsizetype i = 0; i < bytes.size();) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            text += QChar(c);
            ++i;
            continue;
        }
        const int length = japaneseSequenceLength(bytes, i, codec);
        const CharTable::Entry* entry =
            i + length <= bytes.size() ? table.find(bytes, i, length) : nullptr;
        if (!entry) {
            escape(i);
            ++i;
            continue;
        }
        if (preferred && !entry->canonical) {
            preferred->insert(entry->ch, bytes.mid(i, length));
        }
        text += QChar(entry->ch);
        i += length;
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

DecodedText decodeText(const QByteArray& bytes) {
    DecodedText result;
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
    } else if (decodesStrictly(bytes, kUtf8, &result.text)) {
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

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator;
}

// The lines of a text with the file's breaks, in place: every break becomes one U+2029 and its
// kind is recorded.
void toDocumentLines(QString* text, QByteArray* endings) {
    endings->clear();
    QChar* const data = text->data();
    const qsizetype size = text->size();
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
            ending = pair ? LineEnding::CRLF : LineEnding::CR;
            in += pair;
        }
        endings->append(char(ending));
        data[out++] = QChar::ParagraphSeparator;
    }
    endings->append(char(LineEnding::None));
    text->truncate(out);
}

LineEnding mostFrequent(const QByteArray& endings, LineEnding otherwise) {
    std::array<qsizetype, 5> counts{};
    for (char e : endings) {
        ++counts[static_cast<unsigned char>(e)];
    }
    counts[static_cast<int>(LineEnding::None)] = 0;
    const auto best = std::max_element(counts.begin(), counts.end());
    return *best == 0 ? otherwise : LineEnding(best - counts.begin());
}

QByteArrayView bodyOf(const QByteArray& bytes, const TextFormat& format) {
    const qsizetype bom = !format.bom ? 0 : format.codec == kUtf8 ? 3 : 2;
    return QByteArrayView(bytes).sliced(bom);
}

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
        i += (units - 1) * unit;
        start = i + unit;
    }
    lines.append({start, body.size() - start, LineEnding::None, 0});
    return lines;
}

bool encodesTo(const TextFormat& format, QStringView text, const QByteArray& bytes) {
    Encoder encoder(format);
    encoder.append(text);
    return encoder.unencodable().isEmpty() && encoder.take() == bytes;
}

}  // namespace

Decoded decode(const QByteArray& bytes) {
    DecodedText read = decodeText(bytes);
    Decoded result;
    result.format = std::move(read.format);
    result.damaged = read.damaged;
    // Most files come back whole from their text; otherwise line by line, keeping the bytes of
    // every line that would come back otherwise. Text that UTF-8 decoded without a fault always
    // encodes back to its bytes.
    const QByteArrayView body = bodyOf(bytes, result.format);
    {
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
    const QList<ByteLine> lines = byteLines(body, result.format.codec);
    result.text.reserve(body.size());
    result.lines.endings.reserve(lines.size());
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const ByteLine& line = lines[n];
        const QByteArray raw = body.sliced(line.start, line.length).toByteArray();
        const QString text = decodeWith(raw, result.format.codec);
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

void endWithLineBreak(Decoded* decoded) {
    if (decoded->text.isEmpty() || decoded->text.endsWith(QChar::ParagraphSeparator)) {
        return;
    }
    decoded->text += QChar::ParagraphSeparator;
    decoded->lines.endings.append(char(LineEnding::None));
    decoded->lines.addedFinalBreak = true;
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
    } else if (ending == LineEnding::PS) {
        out.replace(u'\n', QChar::ParagraphSeparator);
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

void Encoder::appendLineEnding(LineEnding ending) {
    // Encoded once: a document writes one after almost every line.
    QByteArray& bytes = endings_[static_cast<int>(ending)];
    if (bytes.isNull() && ending != LineEnding::None) {
        static const QString texts[] = {QStringLiteral("\r\n"), QStringLiteral("\n"),
                                        QStringLiteral("\r"), QString(QChar::ParagraphSeparator)};
        QStringEncoder once(format_.codec.constData(), QStringConverter::Flag::Stateless);
        bytes = once.encode(texts[static_cast<int>(ending)]);
        if (once.hasError() || !once.isValid()) {
            bytes = QByteArray();
            append(texts[static_cast<int>(ending)]);
            return;
        }
    }
    result_.bytes += bytes;
}

QByteArray Encoder::take() {
    return std::exchange(result_.bytes, QByteArray());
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
    // Straight into the bytes made so far: no array of its own for every run of a line.
    const auto flush = [&](qsizetype end) {
        if (end > runStart) {
            const QStringView run = text.sliced(runStart, end - runStart);
            const qsizetype size = result_.bytes.size();
            result_.bytes.resize(size + encoder_.requiredSpace(run.size()));
            char* const done = encoder_.appendToBuffer(result_.bytes.data() + size, run);
            result_.bytes.resize(done - result_.bytes.constData());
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
        // Each distinct character is tried once on its own; one the encoder cannot write may
        // still have bytes that read as it.
        auto it = checked_.find(code);
        if (it == checked_.end()) {
            QStringEncoder probe(format_.codec.constData(), QStringConverter::Flag::Stateless);
            const QByteArray bytes = probe.encode(text.sliced(i, width));
            const QByteArray* fallback =
                width == 1 ? CharTable::of(format_.codec).bytesFor(c.unicode()) : nullptr;
            it = checked_.insert(code, !probe.hasError() && !bytes.isEmpty() ? QByteArray()
                                       : fallback                            ? *fallback
                                                                             : kUnencodable);
            if (*it == kUnencodable) {
                result_.unencodable += text.sliced(i, width);
            }
        }
        if (!it->isEmpty() && *it != kUnencodable) {
            flush(i);
            result_.bytes += *it;
            runStart = i + width;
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

LineWriter::LineWriter(const TextFormat& format, const LineSource& source)
    : format_(format), source_(source), encoder_(format) {}

void LineWriter::line(QStringView text, int origin, bool breakFollows) {
    const auto spelled = source_.spelled.constFind(origin);
    if (spelled != source_.spelled.cend() && spelled->text == text) {
        encoder_.appendBytes(spelled->bytes);
    } else {
        encoder_.append(text);
    }
    if (breakFollows) {
        const LineEnding own = source_.endingOf(origin);
        encoder_.appendLineEnding(own == LineEnding::None ? format_.lineEnding : own);
    }
}

Encoded encodeLines(const Decoded& decoded) {
    LineWriter writer(decoded.format, decoded.lines);
    QByteArray bytes;
    const QStringList lines = decoded.text.split(QChar::ParagraphSeparator);
    const qsizetype count = lines.size() - (decoded.lines.addedFinalBreak ? 1 : 0);
    for (qsizetype n = 0; n < count; ++n) {
        writer.line(lines[n], int(n), n + 1 < count);
        bytes += writer.take();
    }
    if (!writer.unencodable().isEmpty()) {
        return {QByteArray(), writer.unencodable()};
    }
    return {bytes, QString()};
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
