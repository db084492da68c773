// The encoder: text to bytes in the document's format, escapes back to their bytes, the
// characters a file spelled its own way as it spelled them.
#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <algorithm>
#include <utility>

#include "files/encoding/Codecs.h"
#include "files/encoding/TextEncoding.h"

namespace encoding {

using namespace codecs;

namespace {
// What Encoder remembers of a character it cannot write (real bytes are never a lone NUL).
const QByteArray kUnencodable("\0", 1);
}  // namespace

Encoder::Encoder(const TextFormat& format)
    : format_(format),
      encoder_(format.codec.constData(), QStringConverter::Flag::Stateless),
      japanese_(format.codec == kCp932 || format.codec == kEucJp || format.codec == kIso2022Jp),
      cp932_(format.codec == kCp932),
      switches_(format.codec == kIso2022Jp) {
    if (format.bom) {
        result_.bytes = format.codec == kUtf8        ? QByteArray("\xEF\xBB\xBF")
                        : format.codec == "UTF-16LE" ? QByteArray("\xFF\xFE")
                                                     : QByteArray("\xFE\xFF");
    }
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
        const auto twin = [](char16_t c) -> char16_t {
            switch (c) {
                case 0x301C:
                    return 0xFF5E;
                case 0x2212:
                    return 0xFF0D;
                case 0x2016:
                    return 0x2225;
                case 0x00A2:
                    return 0xFFE0;
                case 0x00A3:
                    return 0xFFE1;
                case 0x00AC:
                    return 0xFFE2;
                default:
                    return cp932ControlToIcu(c);
            }
        };
        scratch_ = input.toString();
        for (QChar& c : scratch_) {
            c = QChar(twin(c.unicode()));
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
            // The encoder switches back to ASCII only before an ASCII character: a run that
            // ends in a Japanese set switches back itself, so that what follows it (the next
            // run, a byte of the file's own, a line break) reads as ASCII, as mail is written.
            if (switches_) {
                const QByteArrayView made = QByteArrayView(result_.bytes).sliced(size);
                const qsizetype escape = made.lastIndexOf('\x1b');
                if (escape >= 0 && !made.sliced(escape).startsWith("\x1b(B")) {
                    result_.bytes += "\x1b(B";
                }
            }
        }
    };
    // Worth its 8 KB only for a long text (a piece of a file, not a line).
    constexpr qsizetype kPlainTableFrom = 4096;
    if (japanese_ && plain_.empty() && text.size() >= kPlainTableFrom) {
        plain_.assign(0x10000, false);
    }
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!plain_.empty() && plain_[c.unicode()]) {
            continue;
        }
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
                width == 1 && !switches_ ? bytesReadAs(format_.codec, c.unicode()) : nullptr;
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
        } else if (it->isEmpty() && width == 1 && !plain_.empty() && !c.isSurrogate()) {
            plain_[c.unicode()] = true;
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
    const auto spelled =
        source_.spelled.isEmpty() ? source_.spelled.cend() : source_.spelled.constFind(origin);
    if (spelled != source_.spelled.cend() && spelled->text == text) {
        flush();
        encoder_.appendBytes(spelled->bytes);
    } else {
        text_ += text;
    }
    if (breakFollows) {
        static const QStringView texts[] = {u"\r\n", u"\n", u"\r", u"\u2029"};
        const LineEnding own = source_.endingOf(origin);
        const int ending = static_cast<int>(own == LineEnding::None ? format_.lineEnding : own);
        text_ += texts[ending >= 0 && ending < 4 ? ending : static_cast<int>(LineEnding::LF)];
    }
    // Lines go to the encoder many at a time: one call for a line would cost more than its
    // encoding.
    if (text_.size() >= kBatch) {
        flush();
    }
}

void LineWriter::flush() {
    if (!text_.isEmpty()) {
        encoder_.append(text_);
        text_.clear();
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

bool isValidFormat(const TextFormat& format) {
    const bool unicode =
        format.codec == kUtf8 || format.codec == "UTF-16LE" || format.codec == "UTF-16BE";
    const char ending = static_cast<char>(format.lineEnding);
    return (unicode || format.codec == kCp932 || format.codec == kEucJp ||
            format.codec == kIso2022Jp) &&
           (unicode || !format.bom) && ending >= 0 && ending < char(LineEnding::None);
}

bool isValidLineSource(const LineSource& lines) {
    const bool endings = std::all_of(lines.endings.begin(), lines.endings.end(),
                                     [](char e) { return e >= 0 && e <= char(LineEnding::None); });
    const auto spelled = lines.spelled.keys();
    return endings && std::all_of(spelled.begin(), spelled.end(), [&](int line) {
               return line >= 0 && line < lines.endings.size();
           });
}

}  // namespace encoding
