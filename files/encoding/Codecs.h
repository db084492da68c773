#pragma once

// What the units of the encoding code share (not part of its interface): the names of the
// codecs, the escapes that keep undecodable bytes, and strict and escaping decoding.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include "files/encoding/TextEncoding.h"

namespace encoding::codecs {

inline constexpr char16_t kEscapeBase = 0xDC00;
inline const QByteArray kUtf8 = "UTF-8";
inline const QByteArray kCp932 = "Shift_JIS";
inline const QByteArray kEucJp = "EUC-JP";
inline const QByteArray kIso2022Jp = "ISO-2022-JP";

// An undecodable byte kept in the text (U+DC80..U+DCFF).
bool isEscape(QChar c);
// ICU's CP932 control codes as Windows reads them, and back.
char16_t cp932ControlFromIcu(char16_t u);
char16_t cp932ControlToIcu(char16_t u);
bool isAscii(const QByteArray& bytes);
// Length of the next character's bytes for the double-byte Japanese encodings, by lead byte.
int japaneseSequenceLength(const QByteArray& b, qsizetype i, const QByteArray& codec);
// UTF-16 by hand: a unit that is half of no pair, and an odd last byte, are kept as escapes.
QString decodeUtf16(const QByteArray& bytes, bool littleEndian, bool* damaged);
// Decodes strictly (large UTF-8 on threads of its own); false on a fault or on a character a
// text document takes for structure.
bool decodesStrictly(QByteArrayView bytes, const QByteArray& codec, QString* out);
// Decodes character by character, escaping every byte that does not decode. With preferred,
// also collects the characters whose bytes in the file differ from what the encoder writes for
// them (CP932's NEC-selected IBM extensions, its duplicate NEC symbols).
QString decodeEscaping(const QByteArray& bytes, const QByteArray& codec,
                       QHash<char32_t, QByteArray>* preferred = nullptr);
// Whether any character stands in a row that the encoder may write otherwise.
bool hasAlternateSpellings(const QByteArray& bytes, const QByteArray& codec);
// For CP932 and EUC-JP, the characters that bytes (decoded as text) spell otherwise than the
// encoder would: they go into the format's preferred bytes.
void findPreferredBytes(const QByteArray& bytes, const QString& text, TextFormat* format);
// Bytes of CP932 or EUC-JP that read as a character the encoder cannot write; nullptr for none.
const QByteArray* bytesReadAs(const QByteArray& codec, char16_t ch);

}  // namespace encoding::codecs
