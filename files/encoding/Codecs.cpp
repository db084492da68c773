// Decoding: strict, escaping and by hand (UTF-16), and the table of every CP932 and EUC-JP
// character.
#include "files/encoding/Codecs.h"

#include <langinfo.h>

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

#include "files/encoding/TextEncoding.h"

namespace encoding::codecs {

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
                       QHash<char32_t, QByteArray>* preferred) {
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
    if (codec != kCp932 && codec != kEucJp) {
        // No table of the codec's own (ISO-2022-JP): what does not decode keeps its bytes as
        // they are, the 7-bit ones as characters, the others as escapes.
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            if (static_cast<unsigned char>(bytes[i]) < 0x80) {
                text += QChar(char16_t(static_cast<unsigned char>(bytes[i])));
            } else {
                escape(i);
            }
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

// Whether any character stands in a row that the encoder may write otherwise: CP932's NEC row
// 13 (0x87), NEC-selected IBM extensions (0xED, 0xEE) and IBM extensions (0xFA to 0xFC); EUC-JP's
// JIS X 0212 (0x8F) and NEC row 13 (0xAD).
bool hasAlternateSpellings(const QByteArray& bytes, const QByteArray& codec) {
    // The lead bytes of the characters spelt two ways, walking whole characters (a trail byte
    // may have the same value). One pass, the codec decided once: files of megabytes go through.
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    if (codec == kCp932) {
        for (qsizetype i = 0; i < size;) {
            const unsigned char c = b[i];
            if (c < 0x80 || (c >= 0xA1 && c <= 0xDF)) {
                ++i;
                continue;
            }
            if (c == 0x87 || c == 0xED || c == 0xEE || c >= 0xFA) {
                return true;
            }
            i += 2;
        }
        return false;
    }
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c == 0x8F || c == 0xAD) {
            return true;
        }
        i += 2;
    }
    return false;
}

const QByteArray* bytesReadAs(const QByteArray& codec, char16_t ch) {
    return CharTable::of(codec).bytesFor(ch);
}

void findPreferredBytes(const QByteArray& bytes, const QString& text, TextFormat* format) {
    const QByteArray codec = format->codec;
    if (codec == kCp932 || codec == kEucJp) {
        QStringEncoder encoder(codec.constData(), QStringConverter::Flag::Stateless);
        if (hasAlternateSpellings(bytes, codec) && QByteArray(encoder.encode(text)) != bytes) {
            decodeEscaping(bytes, codec, &format->preferredBytes);
        }
    }
}

}  // namespace encoding::codecs

namespace encoding {

using namespace codecs;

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
