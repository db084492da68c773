#include <QColor>
#include <QHash>
#include <QList>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include "files/rtf/Rtf.h"
#include "platform/Fonts.h"
#include "text/LineGroups.h"
#include "text/Paragraphs.h"

namespace rtf {

namespace {

// Index of the value in the table, appending it when new.
template <typename T>
int indexIn(QList<T>& table, const T& value) {
    // Values are only ever appended, so an index already written into the body stays right while
    // the table grows.
    qsizetype i = table.indexOf(value);
    if (i < 0) {
        table.append(value);
        i = table.size() - 1;
    }
    return static_cast<int>(i);
}

// CP932 bytes of each character, or "?" where CP932 has none: one encoder for the whole
// document, and each distinct character encoded once (an encoder made for every character of a
// Japanese text took most of a save).
class Fallbacks {
public:
    // The reference points into the hash and a later call that inserts may move it, so appendText
    // keeps a copy.
    const QByteArray& of(char16_t ch) {
        auto known = known_.constFind(ch);
        if (known == known_.constEnd()) {
            // An error stays set in the encoder until it is reset; without this, one character
            // CP932 lacks would turn the new ones after it into "?".
            encoder_.resetState();
            const QChar c(ch);
            const QByteArray bytes = encoder_.encode(QStringView(&c, 1));
            known =
                known_.insert(ch, encoder_.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes);
        }
        return *known;
    }

private:
    QStringEncoder encoder_{"Shift_JIS", QStringConverter::Flag::Stateless};
    QHash<char16_t, QByteArray> known_;
};

void appendHexBytes(QByteArray& out, const QByteArray& bytes) {
    static const char hex[] = "0123456789abcdef";
    for (char b : bytes) {
        const auto u = static_cast<unsigned char>(b);
        // A trail byte of CP932 can be ASCII: 83 41 comes out as \'83A, while 95 5C needs
        // \'95\'5c, since a bare backslash would start a control word.
        if (u < 0x80 && u != '\\' && u != '{' && u != '}') {
            out += b;
        } else {
            out += "\\'";
            out += hex[u >> 4];
            out += hex[u & 15];
        }
    }
}

// Text of a run: ASCII as it is, the three specials escaped, everything else as \uN with CP932
// fallback bytes, \ucN stating how many.
void appendText(QByteArray& out, QStringView text, Fallbacks& fallbacks) {
    int uc = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x00A0) {
            out += "\\~";
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (u < 0x20) {
            continue;  // control characters have no place in RTF text
        } else {
            const QByteArray fallback = c.isSurrogate() ? QByteArray("?") : fallbacks.of(u);
            const int count = static_cast<int>(fallback.size());
            if (count != uc) {
                out += "\\uc" + QByteArray::number(count);
                uc = count;
            }
            // RTF takes the number as signed 16 bits, so U+FF21 (65313) is written as -223.
            out += "\\u" + QByteArray::number(static_cast<int>(static_cast<qint16>(u)));
            QByteArray hexed;
            appendHexBytes(hexed, fallback);
            // The space ends the control word and is swallowed with it, keeping a plain fallback
            // apart from the number; a \' ends the number by itself.
            if (!hexed.startsWith("\\'")) {
                out += ' ';
            }
            out += hexed;
        }
    }
}

// Flags are tested one by one because the value may also carry vertical bits; with no horizontal
// flag set the paragraph is left-aligned.
QByteArray alignment(Qt::Alignment a) {
    if (a & Qt::AlignHCenter)
        return "\\qc";
    if (a & Qt::AlignRight)
        return "\\qr";
    if (a & Qt::AlignJustify)
        return "\\qj";
    return "\\ql";
}

}  // namespace

QByteArray write(const QTextDocument& document) {
    return write(document, document.defaultFont());
}

QByteArray write(const QTextDocument& document, const QFont& base) {
    return write(runsOf(document), base);
}

Runs runsOf(const QTextDocument& document) {
    Runs runs;
    runs.groups = linegroups::grouped(document);
    runs.blocks.reserve(document.blockCount());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        runs.blocks.append(runsOf(block));
    }
    return runs;
}

Runs::Block runsOf(const QTextBlock& block) {
    Runs::Block out{
        block.text(), block.blockFormat().alignment(), paragraphs::continues(block), {}};
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        // Fragment positions count from the start of the document, a run's start from its block: a
        // fragment at 120 in a block at 100 starts at 20.
        out.runs.append(
            {fragment.position() - block.position(), fragment.length(), fragment.charFormat()});
    }
    return out;
}

QByteArray write(const Runs& runs, const QFont& base) {
    // The base family must come first, as \deff0 names font 0 as the default.
    QStringList fonts{base.family()};
    QList<QColor> colors;
    QByteArray body;
    Fallbacks fallbacks;

    for (qsizetype b = 0; b < runs.blocks.size(); ++b) {
        const Runs::Block& block = runs.blocks[b];
        // The pieces of a long paragraph are one paragraph of the file, and each line of a group
        // of lines is one.
        const QByteArray paragraph = "\\pard" + alignment(block.alignment) + ' ';
        if (!block.continues) {
            body += paragraph;
        }
        for (const Runs::Run& run : block.runs) {
            const QTextCharFormat& f = run.format;
            const QString family = fonts::faceOf(f, base.family());
            const double points =
                f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : base.pointSizeF();
            QByteArray group = "{\\f" + QByteArray::number(indexIn(fonts, family));
            // \fs counts half points: 10.5 points become \fs21.
            group += "\\fs" + QByteArray::number(qRound(points * 2));
            if (f.fontWeight() >= QFont::DemiBold)
                group += "\\b";
            if (f.fontItalic())
                group += "\\i";
            if (f.fontUnderline())
                group += "\\ul";
            if (f.fontStrikeOut())
                group += "\\strike";
            if (f.hasProperty(QTextFormat::ForegroundBrush)) {
                // Entry 0 of the colour table is the empty one before the first semicolon, so the
                // first colour met is \cf1.
                group += "\\cf" + QByteArray::number(indexIn(colors, f.foreground().color()) + 1);
            }
            // Ends the last control word and marks where the prefix stops: the cut at the first
            // space below relies on no space coming earlier in the group.
            group += ' ';
            bool first = true;
            linegroups::forEachLine(QStringView(block.text).sliced(run.start, run.length),
                                    runs.groups, [&](QStringView line) {
                                        if (!first) {
                                            // A further line closes the group and its paragraph,
                                            // then reuses the prefix: "ab" and "cd" in one run
                                            // become two groups with \par and a fresh \pard
                                            // between them.
                                            body += group + "}\\par\r\n" + paragraph;
                                            group.truncate(group.indexOf(' ') + 1);
                                        }
                                        first = false;
                                        appendText(group, line, fallbacks);
                                    });
            body += group + '}';
        }
        // Looks ahead, so that a piece continuing this block follows without a break. The last
        // block gets its \par from the closing text instead.
        if (b + 1 < runs.blocks.size() && !runs.blocks[b + 1].continues) {
            body += "\\par\r\n";
        }
    }

    QByteArray out = "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset128 ";
        QByteArray name;
        QStringEncoder encoder("Shift_JIS", QStringConverter::Flag::Stateless);
        const QByteArray bytes = encoder.encode(fonts[i]);
        // A name CP932 cannot hold falls back to Latin-1, where characters outside that set become
        // "?".
        appendHexBytes(name, encoder.hasError() ? fonts[i].toLatin1() : bytes);
        out += name + ";}";
    }
    out += "}\r\n{\\colortbl ;";
    for (const QColor& c : colors) {
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
               "\\blue" + QByteArray::number(c.blue()) + ';';
    }
    out += "}\r\n\\viewkind4\\uc1\r\n" + body + "\\par\r\n}\r\n";
    return out;
}

}  // namespace rtf
