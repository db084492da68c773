#pragma once

#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

// Bytes <-> text for plain text documents: detection on open, and a save that writes back the
// encoding and line ending a document was read with. Bytes that decode in no encoding are kept as
// the lone surrogates U+DC80..U+DCFF and written back unchanged.
//
// Its units: Codecs.cpp (strict and escaping decoding, the CP932 and EUC-JP tables, and
// decodeWith), Detection.cpp (decodeText), LineEndings.cpp (decode and the lines of a file) and
// Encoder.cpp (Encoder, LineWriter, encode); Codecs.h is what they share.
namespace encoding {

// How a line ends in a file. PS is U+2029, which a text document also takes for a paragraph end;
// None is the end of the last line.
enum class LineEnding : char { CRLF, LF, CR, PS, None };

struct TextFormat {
    // A Qt/ICU converter name: "UTF-8", "UTF-16LE", "UTF-16BE", "Shift_JIS" (CP932), "EUC-JP",
    // "ISO-2022-JP".
    QByteArray codec = "UTF-8";
    bool bom = false;
    // The ending a new line gets: the file's most frequent one.
    LineEnding lineEnding = LineEnding::LF;
    // Characters that the file spelled with other bytes than the encoder would choose (CP932's
    // NEC-selected IBM extensions, its duplicate NEC symbols): they are written back as read.
    QHash<char32_t, QByteArray> preferredBytes;
    bool operator==(const TextFormat&) const = default;
};

// How a file spelled its lines, so that a save writes back every byte of a line nobody changed:
// the ending of each line, and the bytes of the lines that encoding their text would spell
// otherwise (a character with two spellings, a decoder's quirk).
struct LineSource {
    QByteArray endings;  // one LineEnding per line
    struct Spelling {
        QString text;
        QByteArray bytes;  // without the line's ending
        bool operator==(const Spelling&) const = default;
    };
    QHash<int, Spelling> spelled;
    // Reading added a line break after the last line, which the file did not have.
    bool addedFinalBreak = false;
    bool operator==(const LineSource&) const = default;
    // None for a line it has no ending of, or whose byte is none of the table's.
    LineEnding endingOf(int line) const {
        const char ending = line >= 0 && line < endings.size() ? endings[line] : -1;
        return ending >= 0 && ending < char(LineEnding::None) ? LineEnding(ending)
                                                              : LineEnding::None;
    }
};

// Whether what came from outside the program (a snapshot of unsaved work) holds only values the
// writer knows: a codec it writes, a byte order mark only for a Unicode one, a line ending that
// breaks a line; one of the table's for each line, and spellings of lines it has.
bool isValidFormat(const TextFormat& format);
bool isValidLineSource(const LineSource& lines);

// The text of a file with its own line breaks.
struct DecodedText {
    QString text;
    TextFormat format;
    // Some bytes decoded in no encoding: a damaged or binary file.
    bool damaged = false;
};

// The text of a file as a document holds it: lines separated by U+2029, one paragraph per line,
// and no other character that a text document would take for a paragraph end.
struct Decoded {
    QString text;
    TextFormat format;
    LineSource lines;
    bool damaged = false;
};

struct Encoded {
    QByteArray bytes;
    // The distinct characters the encoding cannot hold; empty when bytes is complete.
    QString unencodable;
    bool ok() const { return unencodable.isEmpty(); }
};

// Detects the encoding (BOM, UTF-16 by its zero bytes, ISO-2022-JP by its escapes, pure ASCII,
// strict UTF-8, then CP932 against EUC-JP by score) and decodes, keeping the line breaks as they
// are.
DecodedText decodeText(const QByteArray& bytes);
// The same, split into lines for a document, with what a save needs to write them back.
Decoded decode(const QByteArray& bytes);
// Decodes bytes of whole lines, without a BOM (the rest of a file whose start decode() read), in
// a known format.
Decoded decodeAs(const QByteArray& bytes, const TextFormat& format);
// Whether the bytes start with a byte order mark (UTF-8, UTF-16 LE or BE).
bool hasByteOrderMark(const QByteArray& bytes);
// Decodes a whole file in the codec the user chose (the detection is not asked): a byte order
// mark of that codec at the start is taken as such.
Decoded decodeIn(const QByteArray& bytes, const QByteArray& codec);
// Adds the lines of the piece that follows what whole holds (its text apart: a document takes
// the pieces' texts as they come) to whole's.
void appendLines(Decoded* whole, Decoded piece);
// After every line a line break, the last line's included (a file read line by line).
void endWithLineBreak(Decoded* decoded);

// The bytes of a whole decoded text, every line written where it came from.
Encoded encodeLines(const Decoded& decoded);
// Decodes with a known format.
QString decodeWith(const QByteArray& bytes, const QByteArray& codec, bool* damaged = nullptr);

// Encodes text whose line breaks may be any of CRLF, LF and CR, writing every break as the
// format's line ending.
Encoded encode(const QString& text, const TextFormat& format);

// The same, piece by piece (the lines of a document): what append() is given is written as it is,
// line breaks included.
class Encoder {
public:
    explicit Encoder(const TextFormat& format);
    void append(QStringView text);
    void appendBytes(QByteArrayView bytes) { result_.bytes += bytes; }
    // Takes the bytes made so far.
    QByteArray take();
    qsizetype pending() const { return result_.bytes.size(); }
    const QString& unencodable() const { return result_.unencodable; }
    Encoded finish();

private:
    TextFormat format_;
    QStringEncoder encoder_;
    bool japanese_;
    bool cp932_;
    // ISO-2022-JP: each run of text written ends in ASCII.
    bool switches_;
    // Characters tried on their own: empty bytes for one the encoder writes, else what to write.
    QHash<char32_t, QByteArray> checked_;
    // For a long text, the characters of the Basic Multilingual Plane known to need nothing of
    // the above (the encoder writes them, with no bytes of the file's own): one look each, not
    // two in the tables.
    std::vector<bool> plain_;
    QString scratch_;
    Encoded result_;
};

// Writes the lines of a document: each line with the line of the file it was read from (-1 for
// none) and whether a line break follows it. A line whose text is as it was read is written with
// the bytes it was read from; every line keeps its own ending, a new one gets the format's. The
// bytes come out piece by piece (take()), so that a large document needs no copy of its bytes.
class LineWriter {
public:
    LineWriter(const TextFormat& format, const LineSource& source);
    void line(QStringView text, int origin, bool breakFollows);
    QByteArray take() {
        flush();
        return encoder_.take();
    }
    // Bytes made, and text not encoded yet.
    qsizetype pending() const { return encoder_.pending() + text_.size(); }
    const QString& unencodable() {
        flush();
        return encoder_.unencodable();
    }

private:
    static constexpr qsizetype kBatch = 1 << 16;
    void flush();

    const TextFormat& format_;
    const LineSource& source_;
    Encoder encoder_;
    QString text_;  // lines not encoded yet
};

// What a new document is written in: the desktop's codeset (UTF-8 on a usual Linux desktop, a
// Japanese codeset where the locale names one) and the platform's line ending.
TextFormat defaultFormat();

// The lines of a text read line by line: a line ends at CR or at CRLF (one end), a lone LF stays
// in its line; the ends are not part of the lines.
QStringList splitLines(const QString& text);

// Every line break of the text, whatever its kind, as the given ending.
QString withLineEnding(const QString& text, LineEnding ending);

}  // namespace encoding
