// Detection: BOM, UTF-16 by its zero bytes, ISO-2022-JP by its escapes, pure ASCII, strict
// UTF-8, then CP932 against EUC-JP by how Japanese each reads.
#include <QString>
#include <algorithm>

#include "files/encoding/Codecs.h"
#include "files/encoding/TextEncoding.h"

namespace encoding {

using namespace codecs;

namespace {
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
        // As japaneseSequenceLength, with the codec decided once.
        const int length = c < 0x80    ? 1
                           : sjis      ? (c >= 0xA1 && c <= 0xDF ? 1 : 2)
                           : c == 0x8F ? 3
                                       : 2;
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

// False at the first byte that no UTF-8 text holds there (a text in another encoding shows one
// within its first characters): the strict decoder need not read it all. A sequence cut off by
// the end is left to the decoder.
bool mayBeUtf8(const QByteArray& bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned char c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the second byte's range
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        for (int k = 1; k < length && i + k < size; ++k) {
            const unsigned char next = b[i + k];
            if (k == 1 ? next < low || next > high : next < 0x80 || next > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}
// ISO-2022-JP (JIS, as mail and some old pages are written): 7-bit bytes only, with the escape
// sequences that switch to its Japanese sets, and a strict decoding.
bool isIso2022Jp(const QByteArray& bytes, QString* text) {
    static const char* const kDesignations[] = {"\x1b$B", "\x1b$@", "\x1b(J", "\x1b(I"};
    return isAscii(bytes) &&
           std::any_of(std::begin(kDesignations), std::end(kDesignations),
                       [&](const char* escape) { return bytes.contains(escape); }) &&
           decodesStrictly(bytes, kIso2022Jp, text);
}

// UTF-16 without a byte order mark, as Japanese editors find it: zero bytes on one side of the
// pairs (the high bytes of ASCII characters, line breaks among them) and hardly any on the other,
// and a text that decodes strictly to characters of text (no NUL, no control character but tab,
// line and page breaks). The codec, or empty.
QByteArray utf16ByZeros(const QByteArray& bytes, QString* text) {
    if (bytes.size() < 4 || bytes.size() % 2 != 0) {
        return {};
    }
    qsizetype even = 0;
    qsizetype odd = 0;
    for (qsizetype i = 0; i < bytes.size(); i += 2) {
        even += bytes[i] == '\0';
        odd += bytes[i + 1] == '\0';
    }
    const qsizetype pairs = bytes.size() / 2;
    const QByteArray codec = odd * 10 >= pairs && even * 4 <= odd    ? QByteArray("UTF-16LE")
                             : even * 10 >= pairs && odd * 4 <= even ? QByteArray("UTF-16BE")
                                                                     : QByteArray();
    if (codec.isEmpty() || !decodesStrictly(bytes, codec, text)) {
        return {};
    }
    const bool textual = std::none_of(text->begin(), text->end(), [](QChar c) {
        return c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r' && c != u'\f';
    });
    return textual ? codec : QByteArray();
}
}  // namespace

DecodedText decodeText(const QByteArray& bytes) {
    DecodedText result;
    result.format = defaultFormat();
    QByteArray body = bytes;
    QByteArray utf16;
    QString wide;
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
    } else if (!(utf16 = utf16ByZeros(bytes, &wide)).isEmpty()) {
        result.format.codec = utf16;
        result.text = std::move(wide);
    } else if (isIso2022Jp(bytes, &wide)) {
        result.format.codec = kIso2022Jp;
        result.text = std::move(wide);
    } else if (isAscii(bytes)) {
        // Pure ASCII reads the same in every candidate: keep the desktop's own.
        result.text = QString::fromLatin1(bytes);
    } else if (mayBeUtf8(bytes) && decodesStrictly(bytes, kUtf8, &result.text)) {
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
    findPreferredBytes(bytes, result.text, &result.format);
    return result;
}

}  // namespace encoding
