/*
 * Finds the character encoding a page or a Content-Type value declares, and maps such a label to a
 * codec name. metaCharset walks the first bytes with one position that its helpers take by
 * reference and move on, so each must leave it where the walk can resume. A <meta> tag goes
 * through nextAttribute to metaTag, which may hand its content to contentTypeCharset; codecOf then
 * decides whether the label counts. Nothing is kept between calls.
 */
#include "files/encoding/HtmlCharset.h"

#include <QStringDecoder>
#include <array>
#include <utility>

namespace htmlcharset {

namespace {
// As far as a page's declaration is looked for.
constexpr qsizetype kPrescanBytes = 4096;

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The prescan's reading of one attribute at pos; false at the end of the tag.
bool nextAttribute(const QByteArray& s, qsizetype& pos, QByteArray* name, QByteArray* value) {
    // On '>' this returns with pos still on it; the caller steps over it.
    const qsizetype n = s.size();
    while (pos < n && (isSpace(s[pos]) || s[pos] == '/')) {
        ++pos;
    }
    if (pos >= n || s[pos] == '>') {
        return false;
    }
    name->clear();
    value->clear();
    // The name, up to '=', a blank, '/' or '>' (a leading '=' belongs to it).
    do {
        // The first character is taken whatever it is, so every call that returns true has moved
        // pos and the callers' loops end.
        name->append(char(QChar::toLower(uchar(s[pos]))));
        ++pos;
    } while (pos < n && s[pos] != '=' && !isSpace(s[pos]) && s[pos] != '/' && s[pos] != '>');
    while (pos < n && isSpace(s[pos])) {
        ++pos;
    }
    if (pos >= n || s[pos] != '=') {
        // The blanks are already skipped, so pos stands on the next attribute or on '>'.
        return true;  // no value
    }
    ++pos;
    while (pos < n && isSpace(s[pos])) {
        ++pos;
    }
    if (pos < n && (s[pos] == '"' || s[pos] == '\'')) {
        const char quote = s[pos++];
        while (pos < n && s[pos] != quote) {
            value->append(char(QChar::toLower(uchar(s[pos++]))));
        }
        // Without a closing quote pos ends at n + 1, so a bound check on it must use < or >=, not
        // equality.
        ++pos;
        return true;
    }
    // A '/' does not end an unquoted value: content=text/html stays whole.
    while (pos < n && !isSpace(s[pos]) && s[pos] != '>') {
        value->append(char(QChar::toLower(uchar(s[pos++]))));
    }
    return true;
}

// The label a <meta> tag declares, its attributes read from pos; empty if none.
QByteArray metaTag(const QByteArray& s, qsizetype& pos) {
    QByteArray name, value, charset, content;
    bool pragma = false;
    bool seenHttpEquiv = false, seenContent = false, seenCharset = false;
    while (nextAttribute(s, pos, &name, &value)) {
        // The first of repeated attributes wins. The choice waits until the tag is read, since
        // http-equiv may come after content.
        if (name == "http-equiv" && !seenHttpEquiv) {
            seenHttpEquiv = true;
            pragma = value == "content-type";
        } else if (name == "content" && !seenContent) {
            seenContent = true;
            content = value;
        } else if (name == "charset" && !seenCharset) {
            seenCharset = true;
            charset = value.trimmed();
        }
    }
    // A charset attribute outranks content even when it is empty.
    if (seenCharset) {
        return charset;
    }
    return pragma && seenContent ? contentTypeCharset(content) : QByteArray();
}

// Past the end of a tag whose name starts at pos.
void skipTag(const QByteArray& s, qsizetype& pos) {
    while (pos < s.size() && !isSpace(s[pos]) && s[pos] != '>') {
        ++pos;
    }
    QByteArray name, value;
    // Reading the attributes, rather than looking for '>', keeps a '>' or a "<meta" inside a
    // quoted value from being taken for markup.
    while (nextAttribute(s, pos, &name, &value)) {
    }
}
}  // namespace

QByteArray contentTypeCharset(const QByteArray& value) {
    // Lower-casing keeps every byte's position, so offsets found in lower cut the label out of
    // value in its own case. In "text/html; charset=Shift_JIS" the word is at 11, '=' at 18, and
    // the label runs from 19 to 28.
    const QByteArray lower = value.toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("charset", at)) >= 0) {
        qsizetype pos = at + 7;
        while (pos < lower.size() && isSpace(lower[pos])) {
            ++pos;
        }
        if (pos >= lower.size() || lower[pos] != '=') {
            // The word without '=' is no parameter; the search goes on behind it.
            at = pos;
            continue;
        }
        ++pos;
        while (pos < lower.size() && isSpace(lower[pos])) {
            ++pos;
        }
        if (pos < lower.size() && (lower[pos] == '"' || lower[pos] == '\'')) {
            const char quote = lower[pos];
            const qsizetype end = lower.indexOf(quote, pos + 1);
            // An unclosed quote gives no label, not the rest of the text.
            return end < 0 ? QByteArray() : value.mid(pos + 1, end - pos - 1).trimmed();
        }
        qsizetype end = pos;
        while (end < lower.size() && !isSpace(lower[end]) && lower[end] != ';') {
            ++end;
        }
        return value.mid(pos, end - pos);
    }
    return {};
}

QByteArray metaCharset(const QByteArray& bytes) {
    const QByteArray s = bytes.left(kPrescanBytes);
    qsizetype pos = 0;
    while (pos < s.size()) {
        if (s.mid(pos, 4) == "<!--") {
            // Searching from pos + 2 lets the opening dashes close the comment too: "<!-->" is
            // complete, and pos moves on by 5.
            const qsizetype end = s.indexOf("-->", pos + 2);
            if (end < 0) {
                // An unclosed comment hides all that follows.
                break;
            }
            pos = end + 3;
        } else if (s.mid(pos, 5).toLower() == "<meta" && pos + 5 < s.size() &&
                   (isSpace(s[pos + 5]) || s[pos + 5] == '/')) {
            // Past "<meta" and the blank or '/' after it, which tells the tag from a longer name
            // such as <metadata>.
            pos += 6;
            // An unknown label does not end the search; a later <meta> may still name a usable
            // one.
            if (QByteArray label = metaTag(s, pos); !label.isEmpty() && !codecOf(label).isEmpty()) {
                return label;
            }
        } else if (s[pos] == '<' && pos + 1 < s.size() &&
                   (isAsciiLetter(s[pos + 1]) ||
                    (s[pos + 1] == '/' && pos + 2 < s.size() && isAsciiLetter(s[pos + 2])))) {
            pos += s[pos + 1] == '/' ? 2 : 1;
            skipTag(s, pos);
        } else if (s[pos] == '<' && pos + 1 < s.size() &&
                   (s[pos + 1] == '!' || s[pos + 1] == '/' || s[pos + 1] == '?')) {
            // Here quotes do not count: the first '>' ends it.
            const qsizetype end = s.indexOf('>', pos);
            if (end < 0) {
                break;
            }
            pos = end + 1;
        } else {
            ++pos;
        }
    }
    return {};
}

QByteArray codecOf(const QByteArray& label) {
    const QByteArray name = label.trimmed().toLower();
    static const std::array<std::pair<const char*, const char*>, 34> kLabels{{
        {"utf-8", "UTF-8"},
        {"utf8", "UTF-8"},
        {"unicode-1-1-utf-8", "UTF-8"},
        {"x-unicode20utf8", "UTF-8"},
        {"shift_jis", "Shift_JIS"},
        {"shift-jis", "Shift_JIS"},
        {"sjis", "Shift_JIS"},
        {"x-sjis", "Shift_JIS"},
        {"ms932", "Shift_JIS"},
        {"ms_kanji", "Shift_JIS"},
        {"windows-31j", "Shift_JIS"},
        {"cp932", "Shift_JIS"},
        {"csshiftjis", "Shift_JIS"},
        {"euc-jp", "EUC-JP"},
        {"x-euc-jp", "EUC-JP"},
        {"cseucpkdfmtjapanese", "EUC-JP"},
        {"iso-2022-jp", "ISO-2022-JP"},
        {"csiso2022jp", "ISO-2022-JP"},
        // Browsers read every Latin-1 and ASCII label as windows-1252.
        {"iso-8859-1", "windows-1252"},
        {"iso8859-1", "windows-1252"},
        {"iso_8859-1", "windows-1252"},
        {"iso88591", "windows-1252"},
        {"latin1", "windows-1252"},
        {"l1", "windows-1252"},
        {"us-ascii", "windows-1252"},
        {"ascii", "windows-1252"},
        {"ansi_x3.4-1968", "windows-1252"},
        {"windows-1252", "windows-1252"},
        {"cp1252", "windows-1252"},
        {"x-cp1252", "windows-1252"},
        {"cp819", "windows-1252"},
        {"ibm819", "windows-1252"},
        {"csisolatin1", "windows-1252"},
        {"iso-ir-100", "windows-1252"},
    }};
    // The table goes before Qt's lookup, so that "latin1" becomes windows-1252 and not Qt's own
    // Latin-1.
    for (const auto& [known, codec] : kLabels) {
        if (name == known) {
            return codec;
        }
    }
    if (!name.isEmpty() && QStringDecoder(name.constData()).isValid()) {
        // A label only Qt knows comes back trimmed and in lower case, not in a canonical spelling.
        return name;
    }
    return {};
}

// Compares the exact spelling of codecOf's table: "Shift_JIS" matches, a raw label such as "sjis"
// does not.
bool isJapanese(const QByteArray& codec) {
    return codec == "Shift_JIS" || codec == "EUC-JP" || codec == "ISO-2022-JP";
}
}  // namespace htmlcharset
