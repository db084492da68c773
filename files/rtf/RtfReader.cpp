/*
 * Reads RTF in one pass over the bytes and fills the document through a text cursor. run() tells
 * braces, backslashes and plain bytes apart; controlWord() and controlSymbol() deal with what
 * follows a backslash, apply() with the meaning of a word. Plain and hex bytes gather in
 * pendingBytes_ until flush() decodes them, so flush() has to come before the formatting or
 * destination they belong to changes. Braces save and restore state_, while the font and colour
 * tables last for the whole file. An unknown word changes nothing, and the text after it is still
 * read, unless \* marks its group.
 */
#include <QColor>
#include <QHash>
#include <QList>
#include <QScopeGuard>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <cctype>
#include <limits>

#include "files/rtf/Rtf.h"
#include "platform/Fonts.h"

namespace rtf {

namespace {

// Up to 200 groups may be open at once; the 201st '{' ends the reading with kTooDeep.
constexpr int kMaxDepth = 200;
// In force until \ansicpg names another code page.
constexpr int kDefaultCodepage = 1252;

const QString kNotRtf = QStringLiteral("リッチテキスト形式(RTF)のファイルではありません。");
const QString kTooDeep = QStringLiteral("RTF の入れ子が深すぎます。");
const QString kUnbalanced = QStringLiteral("RTF の括弧の対応が取れていません。");
const QString kTruncated = QStringLiteral("RTF が途中で終わっています。");

// Gives the name under which Qt looks the codec up. A number without an entry gets windows-1252,
// so the result is never empty.
QByteArray codecForCodepage(int codepage) {
    switch (codepage) {
        case 932:
            return "Shift_JIS";
        case 936:
            return "GBK";
        case 949:
            return "windows-949";
        case 950:
            return "Big5";
        case 874:
            return "windows-874";
        case 10000:
            return "macintosh";
        case 65001:
            return "UTF-8";
        default:
            break;
    }
    // These names are built from the number: 1251 gives "windows-1251". 874 lies outside the range
    // and has its own case above.
    if (codepage >= 1250 && codepage <= 1258) {
        return "windows-" + QByteArray::number(codepage);
    }
    return "windows-1252";
}

// Turns the number of \fcharset into a code page: 128 gives 932, which codecForCodepage() turns
// into Shift_JIS. An unlisted charset gives the fallback; apply() passes 0, which leaves the
// choice to \ansicpg.
int codepageForCharset(int charset, int fallback) {
    switch (charset) {
        case 0:
            return 1252;
        case 128:
            return 932;
        case 129:
            return 949;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 77:
            return 10000;
        default:
            return fallback;
    }
}

// Where decoded text goes: into the document, into the font name being read, or nowhere. In
// ColorTable only the ';' between entries counts, as the colour values come from control words.
enum class Destination { Text, FontTable, ColorTable, Skip };

// \plain assigns a default-constructed CharState, so the initial values here must stay those of
// unformatted text.
struct CharState {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int halfPoints = 0;  // 0: the document's default size
    int font = -1;       // -1: \deff
    int color = 0;       // 0: automatic
    // The script of the text that follows (\loch, \hich, \dbch) and its direction (\rtlch,
    // \ltrch): they say which text the associated properties (\ab, \afs, ...) are for.
    enum class Script : char { Low, High, Double } script = Script::Low;
    bool rightToLeft = false;
};

// The regular property an associated one stands for ("ab" for "b"), or "" for none.
QByteArray regularOf(const QByteArray& word) {
    // Dropping the first letter is enough: "afs" gives "fs", "aulnone" gives "ulnone". No result
    // is itself in the list, so apply() calls itself at most once for a word.
    static const QList<QByteArray> associated = {
        "ab", "ai", "aul", "auld", "auldb", "aulw", "aulnone", "astrike", "afs", "acf", "af"};
    return associated.contains(word) ? word.mid(1) : QByteArray();
}

// What '{' saves and '}' restores. A setting that must end with its group belongs here; one that
// must outlive it, such as the font table, belongs in Reader.
struct GroupState {
    CharState chars;
    // After \upr: the next group holds the ANSI text, which the {\*\ud ...} group replaces.
    bool uprPending = false;
    Destination destination = Destination::Text;
    int unicodeSkip = 1;  // \ucN
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct Font {
    QString name;
    int codepage = 0;  // 0: the document's \ansicpg
};

// Serves a single run(): the tables, the counters and the default code page are not reset for a
// second file.
class Reader {
public:
    Reader(const QByteArray& data, QTextDocument* document)
        : data_(data), document_(document), cursor_(document) {}

    bool run(QString* error);

private:
    // Input.
    bool atEnd() const { return pos_ >= data_.size(); }
    char peek() const { return data_[pos_]; }
    void controlWord();
    void apply(const QByteArray& word, bool hasValue, int value);
    void controlSymbol(char c);
    void skipDestinationGroup();
    bool parseNumber(int* value);

    // Output.
    void addByte(char byte);
    void addText(const QString& text);
    void insert(const QString& text);
    void flush();
    int codepage() const;
    QTextCharFormat charFormat() const;
    void endParagraph();

    // Skipping after \uN counts characters of fallback.
    bool consumeSkip() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        return false;
    }

    // A reference, not a copy: the bytes must outlive the reader, as they do in read().
    const QByteArray& data_;
    QTextDocument* document_;
    QTextCursor cursor_;
    qsizetype pos_ = 0;
    // The states of the enclosing groups, outermost first; state_ is that of the group being read.
    QList<GroupState> stack_;
    GroupState state_;
    int defaultCodepage_ = kDefaultCodepage;
    int defaultFont_ = 0;
    QHash<int, Font> fonts_;
    // The number given by the last \f inside the font table, -1 before the first. The names,
    // \fcharset and \cpg that follow belong to it.
    int fontBeingRead_ = -1;
    // Indexed by the N of \cfN. An invalid colour stands for an entry without values, which means
    // automatic.
    QList<QColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    // Tells an entry without values from black, since red_, green_ and blue_ are 0 for both.
    bool colorTouched_ = false;
    QByteArray pendingBytes_;
    // The code page in force when the pending bytes arrived, kept because codepage() may give
    // another by the time flush() runs.
    int pendingCodepage_ = 0;
    QString fontName_;
    int skipping_ = 0;
    // Table cells ended since the last text of their row.
    int cellsEnded_ = 0;
    bool failed_ = false;
    QString error_;
};

int Reader::codepage() const {
    // A font's name is in the font's own code page.
    const int font = state_.destination == Destination::FontTable && fontBeingRead_ >= 0
                         ? fontBeingRead_
                     : state_.chars.font >= 0 ? state_.chars.font
                                              : defaultFont_;
    // A font that is missing from the table, or has code page 0, falls through to the document's
    // default.
    const auto it = fonts_.constFind(font);
    if (it != fonts_.cend() && it->codepage > 0) {
        return it->codepage;
    }
    return defaultCodepage_;
}

QTextCharFormat Reader::charFormat() const {
    QTextCharFormat f;
    const CharState& c = state_.chars;
    f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(c.italic);
    f.setFontUnderline(c.underline);
    f.setFontStrikeOut(c.strike);
    // Without a size the property stays unset and the document's default font decides. \fs21 gives
    // 10.5 points, hence the division by 2.0.
    if (c.halfPoints > 0) {
        f.setFontPointSize(c.halfPoints / 2.0);
    }
    const int font = c.font >= 0 ? c.font : defaultFont_;
    if (const auto it = fonts_.constFind(font); it != fonts_.cend() && !it->name.isEmpty()) {
        fonts::setFace(&f, it->name);
    }
    // Entry 0 and numbers beyond the table set no colour, so a wrong \cf leaves the text in the
    // default one.
    if (c.color > 0 && c.color < colors_.size() && colors_[c.color].isValid()) {
        f.setForeground(colors_[c.color]);
    }
    return f;
}

// Collects bytes instead of decoding them one by one, because a double-byte character arrives as
// two: \'82\'a0 is a single character in CP932. A change of code page closes the collected run
// first, so that each run is decoded with its own.
void Reader::addByte(char byte) {
    if (consumeSkip()) {
        return;
    }
    const int cp = codepage();
    if (!pendingBytes_.isEmpty() && cp != pendingCodepage_) {
        flush();
    }
    pendingCodepage_ = cp;
    pendingBytes_.append(byte);
}

void Reader::flush() {
    if (pendingBytes_.isEmpty()) {
        return;
    }
    // Without a codec of that name in this build of Qt, the bytes are read as Latin-1, one
    // character each, rather than lost.
    QStringDecoder decoder(codecForCodepage(pendingCodepage_).constData(),
                           QStringConverter::Flag::Stateless);
    QString text = decoder.isValid() ? QString(decoder.decode(pendingBytes_))
                                     : QString::fromLatin1(pendingBytes_);
    // Cleared whatever the destination: in Skip and ColorTable the bytes are dropped here and
    // cannot turn up in the text after the group.
    pendingBytes_.clear();
    if (state_.destination == Destination::FontTable) {
        fontName_ += text;
        return;
    }
    if (state_.destination == Destination::Text) {
        insert(text);
    }
}

// For text that is already Unicode. The pending bytes came earlier in the file, so they go in
// first.
void Reader::addText(const QString& text) {
    flush();
    if (state_.destination == Destination::FontTable) {
        fontName_ += text;
    } else if (state_.destination == Destination::Text) {
        insert(text);
    }
}

// Formats the text with state_ as it is now, which is why callers flush before they change it.
// With "A\cell\cell B" the count is 2 when B arrives, so the empty cell in between keeps its place
// as a second tab.
void Reader::insert(const QString& text) {
    // The cells ended before this text, a tab each: a table row is a line of tab-separated
    // cells, and the last cell's end adds nothing.
    if (cellsEnded_ > 0) {
        cursor_.insertText(QString(cellsEnded_, u'\t'), charFormat());
        cellsEnded_ = 0;
    }
    cursor_.insertText(text, charFormat());
}

// Alignment is set when the paragraph ends, so the last \ql, \qc, \qr or \qj before the \par
// decides for the whole of it. The new block starts with the same format.
void Reader::endParagraph() {
    flush();
    QTextBlockFormat block = cursor_.blockFormat();
    block.setAlignment(state_.alignment);
    cursor_.setBlockFormat(block);
    cursor_.insertBlock(block, charFormat());
}

// Reads an optional '-' and digits at pos_. Returns false and leaves value alone when there are no
// digits; a '-' read before that is not given back.
bool Reader::parseNumber(int* value) {
    bool negative = false;
    if (!atEnd() && peek() == '-') {
        negative = true;
        ++pos_;
    }
    qint64 number = 0;
    int digits = 0;
    while (!atEnd() && peek() >= '0' && peek() <= '9') {
        // Numbers are capped: a hostile run of digits neither overflows nor goes on forever.
        if (digits < 10) {
            number = number * 10 + (peek() - '0');
        }
        ++digits;
        ++pos_;
    }
    if (digits == 0) {
        return false;
    }
    // Ten digits can still exceed an int: 9999999999 becomes 2147483647. Negating the capped
    // number cannot overflow either.
    number = std::min<qint64>(number, std::numeric_limits<int>::max());
    *value = static_cast<int>(negative ? -number : number);
    return true;
}

void Reader::controlSymbol(char c) {
    ++pos_;
    switch (c) {
        case '\'': {
            // Fewer than two characters are left: moving to the end lets run() finish its loop and
            // report the file as truncated.
            if (pos_ + 2 > data_.size()) {
                pos_ = data_.size();
                return;
            }
            bool ok = false;
            // Two characters that are not a hex number are passed over and add nothing.
            const int byte = data_.mid(pos_, 2).toInt(&ok, 16);
            pos_ += 2;
            if (ok) {
                addByte(static_cast<char>(byte));
            }
            return;
        }
        case '\\':
        case '{':
        case '}':
            addByte(c);
            return;
        case '~':
            if (!consumeSkip())
                addText(QString(QChar(0x00A0)));
            return;
        case '_':
            if (!consumeSkip())
                addText(QString(QChar(0x2011)));
            return;
        case '-':
            consumeSkip();  // an optional hyphen shows nothing
            return;
        case '*':
            // {\* ...}: a destination this reader does not know is skipped whole; the known ones
            // are decided by the control word that follows.
            if (stack_.size() > 0) {
                // Only a look ahead: pos_ goes back, so the main loop reads the control word again
                // and applies it.
                const qsizetype save = pos_;
                if (!atEnd() && peek() == '\\') {
                    ++pos_;
                    QByteArray word;
                    while (!atEnd() && std::isalpha(static_cast<unsigned char>(peek()))) {
                        word += peek();
                        ++pos_;
                    }
                    pos_ = save;
                    if (word == "ud" || word == "upr") {
                        return;
                    }
                }
                state_.destination = Destination::Skip;
            }
            return;
        // A backslash before a line end means \par. In a CR LF pair the CR comes here and the main
        // loop passes over the LF.
        case '\r':
        case '\n':
            endParagraph();
            return;
        default:
            return;
    }
}

void Reader::controlWord() {
    QByteArray word;
    while (!atEnd() && std::isalpha(static_cast<unsigned char>(peek())) && word.size() < 32) {
        word += peek();
        ++pos_;
    }
    int value = 0;
    const bool hasValue = parseNumber(&value);
    // Just one space is taken: in "\b  x" the second is text.
    if (!atEnd() && peek() == ' ') {
        ++pos_;  // the delimiter belongs to the word
    }
    apply(word, hasValue, value);
}

void Reader::apply(const QByteArray& word, bool hasValue, int value) {
    // Handled before the test for Skip below, because braces in the raw data of a skipped picture
    // would otherwise be counted as groups. The data starts right after the delimiter
    // controlWord() took, and the end of the file limits the jump.
    if (word == "bin") {
        // Raw bytes, skipped as they are (they may hold braces).
        const qsizetype length = hasValue && value > 0 ? value : 0;
        pos_ = std::min<qsizetype>(data_.size(), pos_ + length);
        consumeSkip();
        return;
    }

    // Destinations whose text must not show up in the document. The skipping ends with the group,
    // when '}' restores the outer state. Of a field only the instruction is listed, so the text of
    // its result is read.
    static const QList<QByteArray> skipped = {"stylesheet",
                                              "info",
                                              "pict",
                                              "object",
                                              "header",
                                              "headerl",
                                              "headerr",
                                              "headerf",
                                              "footer",
                                              "footerl",
                                              "footerr",
                                              "footerf",
                                              "fldinst",
                                              "listtable",
                                              "listoverridetable",
                                              "rsidtbl",
                                              "xmlnstbl",
                                              "themedata",
                                              "colorschememapping",
                                              "latentstyles",
                                              "datastore",
                                              "filetbl",
                                              "revtbl",
                                              "pgdsctbl",
                                              "nonshppict",
                                              "shppict",
                                              "generator",
                                              "userprops",
                                              "footnote",
                                              "annotation",
                                              "atnid",
                                              "atnauthor",
                                              "pnseclvl",
                                              "listtext",
                                              "pntext"};
    if (skipped.contains(word)) {
        flush();
        state_.destination = Destination::Skip;
        return;
    }
    if (state_.destination == Destination::Skip) {
        return;
    }

    CharState& c = state_.chars;
    // A bare word switches on, as does any value but 0: \b and \b1 start bold, \b0 ends it.
    const bool on = !hasValue || value != 0;
    if (const QByteArray regular = regularOf(word); !regular.isEmpty()) {
        // The properties of the double-byte (Japanese) text that follows, as LibreOffice writes
        // them; the associated set of other text (right-to-left, single-byte) is not shown.
        if (state_.destination == Destination::Text && c.script == CharState::Script::Double &&
            !c.rightToLeft) {
            apply(regular, hasValue, value);
        }
        return;
    }
    if (word == "loch" || word == "hich" || word == "dbch") {
        flush();
        c.script = word == "dbch"   ? CharState::Script::Double
                   : word == "hich" ? CharState::Script::High
                                    : CharState::Script::Low;
        return;
    }
    if (word == "rtlch" || word == "ltrch") {
        flush();
        c.rightToLeft = word == "rtlch";
        return;
    }
    if (word == "upr") {
        state_.uprPending = true;
    } else if (word == "fonttbl") {
        flush();
        state_.destination = Destination::FontTable;
    } else if (word == "colortbl") {
        flush();
        state_.destination = Destination::ColorTable;
        // The table read last counts, and its numbering starts from 0 again.
        colors_.clear();
    } else if (word == "ansicpg" && hasValue) {
        defaultCodepage_ = value;
    } else if (word == "deff" && hasValue) {
        defaultFont_ = value;
    } else if (word == "f" && hasValue) {
        // In the font table \f opens an entry and discards an earlier one of the same number;
        // elsewhere it selects the font for the text that follows.
        if (state_.destination == Destination::FontTable) {
            fontBeingRead_ = value;
            fonts_.insert(value, Font{});
        } else {
            flush();
            c.font = value;
        }
    } else if (word == "fcharset" && hasValue && state_.destination == Destination::FontTable) {
        // The bytes so far belong to the code page before the change, so they are decoded first. A
        // 0 from an unknown charset makes codepage() use the document's default.
        flush();
        fonts_[fontBeingRead_].codepage = codepageForCharset(value, 0);
    } else if (word == "cpg" && hasValue && state_.destination == Destination::FontTable) {
        flush();
        fonts_[fontBeingRead_].codepage = value;
    } else if (word == "red" && hasValue) {
        red_ = std::clamp(value, 0, 255);
        colorTouched_ = true;
    } else if (word == "green" && hasValue) {
        green_ = std::clamp(value, 0, 255);
        colorTouched_ = true;
    } else if (word == "blue" && hasValue) {
        blue_ = std::clamp(value, 0, 255);
        colorTouched_ = true;
    } else if (word == "uc" && hasValue) {
        state_.unicodeSkip = std::clamp(value, 0, 16);
    } else if (word == "u" && hasValue) {
        if (consumeSkip()) {
            return;
        }
        const char16_t unit = static_cast<char16_t>(value < 0 ? value + 65536 : value);
        addText(QString(QChar(unit)));
        skipping_ = state_.unicodeSkip;
    } else if (consumeSkip()) {
        // A control word inside the fallback of \uN counts as one skipped character.
    } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
        // \line would be a break inside the paragraph, which plain text cannot tell apart.
        endParagraph();
    } else if (word == "tab") {
        addText(QStringLiteral("\t"));
    } else if (word == "cell" || word == "nestcell") {
        // The pending text belongs to the cell that ends here. It must go in before the count
        // rises, or a tab would stand in front of it.
        flush();
        ++cellsEnded_;
    } else if (word == "row" || word == "nestrow") {
        // "A\cell B\cell\row" gives "A", a tab and "B": the first \cell puts the tab before B, and
        // the count left by the second is dropped here.
        flush();
        cellsEnded_ = 0;
        endParagraph();
    } else if (word == "lquote") {
        addText(QStringLiteral("‘"));
    } else if (word == "rquote") {
        addText(QStringLiteral("’"));
    } else if (word == "ldblquote") {
        addText(QStringLiteral("“"));
    } else if (word == "rdblquote") {
        addText(QStringLiteral("”"));
    } else if (word == "emdash") {
        addText(QStringLiteral("—"));
    } else if (word == "endash") {
        addText(QStringLiteral("–"));
    } else if (word == "bullet") {
        addText(QStringLiteral("•"));
    } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
        addText(QStringLiteral(" "));
    } else {
        // The words below change the formatting, so the bytes before them are inserted with the
        // old one first.
        flush();
        if (word == "b") {
            c.bold = on;
        } else if (word == "i") {
            c.italic = on;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw") {
            c.underline = on;
        } else if (word == "ulnone") {
            c.underline = false;
        } else if (word == "strike") {
            c.strike = on;
        } else if (word == "fs" && hasValue) {
            c.halfPoints = std::clamp(value, 0, 3276);
        } else if (word == "cf" && hasValue) {
            c.color = std::max(0, value);
        } else if (word == "plain") {
            // Also puts the script and direction back to their defaults, and the font back to
            // \deff.
            c = CharState{};
        } else if (word == "pard") {
            state_.alignment = Qt::AlignLeft;
        } else if (word == "ql") {
            state_.alignment = Qt::AlignLeft;
        } else if (word == "qr") {
            state_.alignment = Qt::AlignRight;
        } else if (word == "qc") {
            state_.alignment = Qt::AlignHCenter;
        } else if (word == "qj") {
            state_.alignment = Qt::AlignJustify;
        }
    }
}

bool Reader::run(QString* error) {
    qsizetype start = 0;
    while (start < data_.size() && std::isspace(static_cast<unsigned char>(data_[start]))) {
        ++start;
    }
    if (!data_.mid(start, 5).startsWith("{\\rtf")) {
        *error = kNotRtf;
        return false;
    }
    // The opening brace is left for the loop, so the outermost group goes on the stack like the
    // others.
    pos_ = start;
    document_->clear();
    cursor_ = QTextCursor(document_);
    // One edit block for the whole: outside one, every insertion lays its paragraph out again
    // to place the cursor, which grows with the square of the runs in a paragraph.
    cursor_.beginEditBlock();
    // Ends the edit block on each way out, the early returns included.
    const auto endBlock = qScopeGuard([this] { cursor_.endEditBlock(); });
    bool closed = false;
    while (!atEnd()) {
        const char c = peek();
        if (c == '{') {
            ++pos_;
            if (stack_.size() >= kMaxDepth) {
                *error = kTooDeep;
                return false;
            }
            flush();
            // Saved after the flush and before any change for the new group, so '}' brings back
            // exactly what held before '{'.
            stack_.append(state_);
            if (state_.uprPending) {
                state_.uprPending = false;
                stack_.last().uprPending = false;
                if (!data_.mid(pos_, 5).startsWith("\\*\\ud")) {
                    state_.destination = Destination::Skip;
                }
            }
        } else if (c == '}') {
            ++pos_;
            if (stack_.isEmpty()) {
                *error = kUnbalanced;
                return false;
            }
            // Must come before the state is restored: the bytes still need the format and
            // destination of the group that ends.
            flush();
            if (state_.destination == Destination::FontTable && fontBeingRead_ >= 0) {
                // A font entry in its own group may end without its ';'.
                QString& name = fonts_[fontBeingRead_].name;
                // A name already set by ';' stays. Only an entry that ended without one takes the
                // text gathered so far.
                if (name.isEmpty()) {
                    name = fontName_.trimmed();
                }
                fontName_.clear();
            }
            if (stack_.size() == 1) {
                // The last paragraph may end without \par: it keeps its alignment all the same.
                QTextBlockFormat block = cursor_.blockFormat();
                block.setAlignment(state_.alignment);
                cursor_.setBlockFormat(block);
            }
            state_ = stack_.takeLast();
            skipping_ = 0;
            // The outermost group is closed, so whatever follows it in the file is ignored.
            if (stack_.isEmpty()) {
                closed = true;
                break;
            }
        } else if (c == '\\') {
            ++pos_;
            if (atEnd()) {
                break;
            }
            const char next = peek();
            if (std::isalpha(static_cast<unsigned char>(next))) {
                controlWord();
            } else {
                controlSymbol(next);
            }
        } else if (c == '\r' || c == '\n') {
            ++pos_;
        } else {
            ++pos_;
            if (state_.destination == Destination::ColorTable) {
                if (c == ';') {
                    // In "{\colortbl ;\red255\green0\blue0;}" the first ';' adds an invalid colour
                    // as entry 0 and the second adds red as entry 1, the one \cf1 selects.
                    colors_.append(colorTouched_ ? QColor(red_, green_, blue_) : QColor());
                    red_ = green_ = blue_ = 0;
                    colorTouched_ = false;
                }
            } else if (state_.destination == Destination::FontTable && c == ';') {
                // The last bytes of the name are still pending and must reach fontName_ before it
                // is stored.
                flush();
                if (fontBeingRead_ >= 0) {
                    fonts_[fontBeingRead_].name = fontName_.trimmed();
                }
                fontName_.clear();
            } else if (state_.destination != Destination::Skip) {
                addByte(c);
            }
        }
    }
    if (!closed) {
        document_->clear();
        *error = kTruncated;
        return false;
    }
    flush();
    // The last paragraph of RTF ends with \par; the document has no empty block after it.
    QTextCursor last(document_);
    last.movePosition(QTextCursor::End);
    // A block of length 1 holds nothing but its end mark. "a\par}" leaves "a" and an empty block,
    // and the deletion joins them; a document of one empty block stays as it is.
    if (last.block().length() == 1 && document_->blockCount() > 1) {
        last.deletePreviousChar();
    }
    return true;
}

}  // namespace

// error must point to a string, as run() writes the reason through it without a test.
bool read(const QByteArray& data, QTextDocument* document, QString* error) {
    Reader reader(data, document);
    return reader.run(error);
}

}  // namespace rtf
