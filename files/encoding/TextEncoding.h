#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringEncoder>
#include <QStringList>

// Bytes <-> text for plain text documents: detection on open, and a save that writes back the
// encoding and line ending a document was read with. Bytes that decode in no encoding are kept as
// the lone surrogates U+DC80..U+DCFF and written back unchanged.
namespace encoding {

enum class LineEnding { CRLF, LF, CR };

struct TextFormat {
    // A Qt/ICU converter name: "UTF-8", "UTF-16LE", "UTF-16BE", "Shift_JIS" (CP932), "EUC-JP".
    QByteArray codec = "UTF-8";
    bool bom = false;
    LineEnding lineEnding = LineEnding::LF;
    // Characters that the file spelled with other bytes than the encoder would choose (CP932's
    // NEC-selected IBM extensions, its duplicate NEC symbols): they are written back as read.
    QHash<char32_t, QByteArray> preferredBytes;
    bool operator==(const TextFormat&) const = default;
};

struct Decoded {
    QString text;  // line breaks as they were in the file
    TextFormat format;
    // Some bytes decoded in no encoding: a damaged or binary file.
    bool damaged = false;
};

struct Encoded {
    QByteArray bytes;
    // The distinct characters the encoding cannot hold; empty when bytes is complete.
    QString unencodable;
    bool ok() const { return unencodable.isEmpty(); }
};

// Detects the encoding (BOM, pure ASCII, strict UTF-8, then CP932 against EUC-JP by score) and
// the line ending (the first line break in the file), and decodes.
Decoded decode(const QByteArray& bytes);
// Decodes with a known format.
QString decodeWith(const QByteArray& bytes, const QByteArray& codec, bool* damaged = nullptr);

// Encodes text whose line breaks may be any of CRLF, LF and CR, writing every break as the
// format's line ending.
Encoded encode(const QString& text, const TextFormat& format);

// The same, piece by piece (the lines of a document): what append() is given is written as it is,
// line breaks included, and appendLineBreak() writes the format's own.
class Encoder {
public:
    explicit Encoder(const TextFormat& format);
    void append(QStringView text);
    void appendLineBreak();
    Encoded finish();

private:
    TextFormat format_;
    QStringEncoder encoder_;
    bool japanese_;
    bool cp932_;
    QHash<char32_t, bool> checked_;
    QString scratch_;
    Encoded result_;
};

// What a new document is written in: the desktop's codeset (UTF-8 on a usual Linux desktop, a
// Japanese codeset where the locale names one) and the platform's line ending.
TextFormat defaultFormat();

// The lines of a text read line by line: a line ends at CR or at CRLF (one end), a lone LF stays
// in its line; the ends are not part of the lines.
QStringList splitLines(const QString& text);
// The same lines, each followed by "\r\n"; empty for an empty text.
QString linesWithCrLf(const QString& text);

// Every line break of the text, whatever its kind, as the given ending.
QString withLineEnding(const QString& text, LineEnding ending);

}  // namespace encoding
