/*
 * Checks the RTF reader and writer by passing bytes through rtf::read into a QTextDocument and
 * comparing its text and formats, and by sending documents through rtf::write and back. Small
 * inline inputs each isolate one RTF rule, while fixture files bring in the mixed output of real
 * word processors. Text checks mostly go through textOf, and format checks look up a piece of the
 * text with formatAt. A call to read reports failure by returning false and filling its error
 * string, so each test checks that result before it looks at the document.
 */
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "files/rtf/Rtf.h"

namespace {
// Returns the error message in place of the text when reading fails, so a caller that passes ok
// can print the result as the reason. The raw text is used because toPlainText turns a no-break
// space into an ordinary one, and the "symbols" row expects U+00A0; the raw paragraph separators
// then have to be turned into line feeds here.
QString textOf(const QByteArray& rtfData, bool* ok = nullptr) {
    QTextDocument doc;
    QString error;
    const bool read = rtf::read(rtfData, &doc, &error);
    if (ok) {
        *ok = read;
    }
    return read ? doc.toRawText().replace(QChar::ParagraphSeparator, u'\n') : error;
}

// Gives the format of the first character of the first match. The search ignores case and stays
// within one paragraph, so the text passed must not occur earlier in the document in another
// format.
QTextCharFormat formatAt(const QTextDocument& doc, const QString& text) {
    const QTextCursor found = doc.find(text);
    QTextCursor at(doc.findBlock(found.selectionStart()));
    // charFormat() describes the character before the cursor, so the cursor must stand one past
    // the start; at the start itself it would give the format of the preceding text.
    at.setPosition(found.selectionStart() + 1);
    return at.charFormat();
}

// A fixture that cannot be opened comes back empty, and read refuses empty input, so a missing
// file fails the calling test. ZEPHALT_FIXTURES must be a string literal, since it is joined to
// the path at compile time.
QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(ZEPHALT_FIXTURES "/rtf/") + QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
}  // namespace

// Qt Test runs each slot once for every row of the _data slot that shares its name. The tests keep
// no members and build their own documents, so they can run alone or in any order.
class TestRtf : public QObject {
    Q_OBJECT
private slots:
    void readsText_data();
    void readsText();
    void refusesHostileInputCleanly_data();
    void refusesHostileInputCleanly();
    void readsFormatting();
    void readsWordPad();
    void readsLibreOffice();
    void readsJapaneseFromOtherWordProcessors_data();
    void readsJapaneseFromOtherWordProcessors();
    void associatedPropertiesOfOtherTextAreIgnored();
    void writerRoundTrips();
    void writerEscapesAndFallsBack();
};

void TestRtf::readsText_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << QByteArray("{\\rtf1 Hello\\par world}") << "Hello\nworld";
    QTest::newRow("shift_jis pairs")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932 \\'93\\'fa\\'96\\'7b\\'8c\\'ea}") << "日本語";
    // A double-byte character may be half escape, half plain letter: 83 41 is ア, and 41 is written
    // as A. The reader has to hold the lead byte 83 until the next character, whichever way that
    // is written.
    QTest::newRow("hex then letter") << QByteArray("{\\rtf1\\ansicpg932 \\'83A\\'83C}") << "アイ";
    QTest::newRow("unicode with fallback")
        << QByteArray("{\\rtf1\\uc1\\u26085?\\u26412?\\u35486?}") << "日本語";
    QTest::newRow("unicode, two fallback bytes")
        << QByteArray("{\\rtf1\\ansicpg932\\uc2\\u26085\\'93\\'fa\\u35486\\'8c\\'ea}") << "日語";
    // The count of 2 ends with its group and the default of 1 returns, so only the ? is skipped
    // after 本. If it leaked out, the x would be lost as well.
    QTest::newRow("uc scoped to the group")
        << QByteArray("{\\rtf1{\\uc2\\u26085\\'93\\'fa}\\u26412?x}") << "日本x";
    QTest::newRow("negative unicode") << QByteArray("{\\rtf1\\u-3913?}") << QString(QChar(0xF0B7));
    // The same kind of escape is decoded by the current font: \f0 names no character set and falls
    // back to code page 1252, \fcharset128 means Shift_JIS, and \cpg1251 is Cyrillic.
    QTest::newRow("per-font code page")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Times;}{\\f1\\fcharset128 "
               "Gothic;}{\\f2\\cpg1251 Cyr;}}\\f0\\'e9{\\f1\\'93\\'fa}{\\f2\\'c4}}")
        << "é日Д";
    // The space after \bin4 is only a delimiter. The four bytes that follow are {}}{ and must not
    // be counted as groups; the next } then closes the picture.
    QTest::newRow("bin with braces")
        << QByteArray("{\\rtf1 before{\\pict\\bin4 {}}{}after}") << "beforeafter";
    QTest::newRow("bin outside a picture") << QByteArray("{\\rtf1 a\\bin3 {}}b}") << "ab";
    QTest::newRow("ignorable destination")
        << QByteArray("{\\rtf1{\\*\\unknown {nested} text}shown}") << "shown";
    QTest::newRow("skipped tables")
        << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}{\\header H}body}")
        << "body";
    QTest::newRow("upr and ud")
        << QByteArray("{\\rtf1\\ansicpg932{\\upr{\\'93\\'fa}{\\*\\ud{\\u26085?}}}}") << "日";
    // The optional hyphen \- gives no character, so c and d stand together.
    QTest::newRow("symbols") << QByteArray("{\\rtf1 a\\tab b\\~c\\-d\\_e\\lquote\\rquote\\emdash}")
                             << QString("a\tb\u00a0cd\u2011e‘’—");
    QTest::newRow("escaped specials") << QByteArray("{\\rtf1 \\{x\\}\\\\}") << "{x}\\";
    QTest::newRow("line is a paragraph") << QByteArray("{\\rtf1 a\\line b}") << "a\nb";
    // A tab separates cells and does not follow the last one. The second row has an empty cell, x
    // and another empty cell, and is expected as a tab and x with nothing after it.
    QTest::newRow("table rows are lines of tab-separated cells")
        << QByteArray(
               "{\\rtf1 before\\par{\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl a\\cell "
               "b\\cell c\\cell\\row}{\\trowd\\intbl\\cell x\\cell\\cell\\row}after}")
        << "before\na\tb\tc\n\tx\nafter";
    QTest::newRow("picture left out")
        << QByteArray(
               "{\\rtf1 a{\\*\\shppict{\\pict\\pngblip 89504e47}}{\\nonshppict{\\pict 00}}b}")
        << "ab";
    QTest::newRow("field result kept")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}") << "link";
    // Numbers too large for an int must not overflow. The low 16 bits of 99999999999 are E7FF, so
    // the expected U+FFFF fits a value held at 2147483647 (7FFFFFFF), not one that wrapped round.
    QTest::newRow("huge numbers") << QByteArray(
                                         "{\\rtf1\\fs99999999999999999999 a\\u99999999999?b}")
                                  << "a\uffffb";
}

void TestRtf::readsText() {
    QFETCH(QByteArray, rtf);
    bool ok = false;
    // The outcome is checked before the text, so a refused row shows the reader's message and not
    // a puzzling text difference.
    const QString text = textOf(rtf, &ok);
    QVERIFY2(ok, qPrintable(text));
    QTEST(text, "text");
}

void TestRtf::refusesHostileInputCleanly_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::newRow("not rtf") << QByteArray("Dear friend, this is not rich text.");
    QTest::newRow("empty") << QByteArray();
    // A reader that called itself for each group could run out of stack here; it has to return an
    // error instead.
    QTest::newRow("deep nesting") << "{\\rtf1" + QByteArray(100000, '{');
    QTest::newRow("end inside a group") << QByteArray("{\\rtf1{\\b bold");
    QTest::newRow("end inside a hex escape") << QByteArray("{\\rtf1 \\'8");
    // The length claimed is far beyond the data left, so it must be checked against what remains
    // before any bytes are skipped.
    QTest::newRow("bin past the end") << QByteArray("{\\rtf1\\bin999999999 {}");
}

void TestRtf::refusesHostileInputCleanly() {
    QFETCH(QByteArray, rtf);
    QTextDocument doc;
    doc.setPlainText("old");
    QString error;
    QVERIFY(!rtf::read(rtf, &doc, &error));
    QVERIFY(!error.isEmpty());
}

void TestRtf::readsFormatting() {
    QTextDocument doc;
    QString error;
    // The colour table starts with an empty entry, which is number 0, so \cf1 is red. \fs counts
    // half points, making \fs40 20 points. Each group's formatting ends at its brace, \plain
    // clears the bold set just before it, and \pard clears the centring of the paragraph above.
    QVERIFY(
        rtf::read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255"
                  "\\green0\\blue0;}\\f0 {\\b bold}{\\i ital}{\\ul under\\ulnone none}"
                  "{\\strike gone}{\\fs40 big}{\\cf1 red}{\\f1 mono}{\\b\\plain plain}\\par"
                  "\\qc centred\\par\\pard left}",
                  &doc, &error));
    QCOMPARE(doc.toPlainText(), QString("bolditalundernonegonebigredmonoplain\ncentred\nleft"));
    QCOMPARE(formatAt(doc, "bold").fontWeight(), int(QFont::Bold));
    QVERIFY(formatAt(doc, "ital").fontItalic());
    QVERIFY(formatAt(doc, "under").fontUnderline());
    QVERIFY(!formatAt(doc, "none").fontUnderline());
    QVERIFY(formatAt(doc, "gone").fontStrikeOut());
    QCOMPARE(formatAt(doc, "big").fontPointSize(), 20.0);
    QCOMPARE(formatAt(doc, "red").foreground().color(), QColor(Qt::red));
    QCOMPARE(formatAt(doc, "mono").fontFamilies().toStringList().value(0), QString("Courier New"));
    QCOMPARE(formatAt(doc, "plain").fontWeight(), int(QFont::Normal));
    // The mask drops the vertical and other flags that an alignment value can also carry.
    QCOMPARE(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
    QCOMPARE(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignLeft);
}

void TestRtf::readsWordPad() {
    QTextDocument doc;
    QString error;
    QVERIFY2(rtf::read(fixture("wordpad.rtf"), &doc, &error), qPrintable(error));
    QCOMPARE(doc.toPlainText(), QString("日本語の文章。太字、赤Abc\nアイル"));
    QCOMPARE(formatAt(doc, "日本").fontFamilies().toStringList().value(0),
             QString("ＭＳ Ｐゴシック"));
    QCOMPARE(formatAt(doc, "日本").fontPointSize(), 11.0);
    QCOMPARE(formatAt(doc, "太字").fontWeight(), int(QFont::Bold));
    // The comma right after the bold word shows that bold ends where it should.
    QCOMPARE(formatAt(doc, "、").fontWeight(), int(QFont::Normal));
    QCOMPARE(formatAt(doc, "赤").foreground().color(), QColor(Qt::red));
    QCOMPARE(formatAt(doc, "Abc").fontFamilies().toStringList().value(0), QString("Calibri"));
    QCOMPARE(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
}

void TestRtf::readsLibreOffice() {
    QTextDocument doc;
    QString error;
    QVERIFY2(rtf::read(fixture("libreoffice.rtf"), &doc, &error), qPrintable(error));
    QCOMPARE(doc.toPlainText(), QString("Plain italic blue 日本\nunder big"));
    QVERIFY(formatAt(doc, "italic").fontItalic());
    QCOMPARE(formatAt(doc, "blue").foreground().color(), QColor(Qt::blue));
    // Japanese and Latin text on the same line must each get their own font; the Latin one is
    // checked at the end.
    QCOMPARE(formatAt(doc, "日本").fontFamilies().toStringList().value(0), QString("IPAPGothic"));
    QVERIFY(formatAt(doc, "under").fontUnderline());
    QCOMPARE(formatAt(doc, "big").fontPointSize(), 18.0);
    QCOMPARE(formatAt(doc, "Plain").fontFamilies().toStringList().value(0),
             QString("Liberation Serif"));
}

void TestRtf::readsJapaneseFromOtherWordProcessors_data() {
    // japanese-source.html, converted by the programs themselves:
    //   soffice --headless --convert-to rtf --infilter="HTML (StarWriter)" japanese-source.html
    //   abiword --to=rtf -o abiword-ja.rtf japanese-source.html
    // LibreOffice writes the formatting of Japanese text as associated properties (\dbch\ab,
    // \dbch\afs), AbiWord as ordinary ones.
    QTest::addColumn<QString>("fixture");
    QTest::newRow("LibreOffice 7.4") << "libreoffice-ja.rtf";
    QTest::newRow("AbiWord 3.0") << "abiword-ja.rtf";
}

void TestRtf::readsJapaneseFromOtherWordProcessors() {
    QFETCH(QString, fixture);
    QTextDocument doc;
    QString error;
    // The leading :: is needed because QFETCH declares a local variable named fixture, which hides
    // the function.
    QVERIFY2(rtf::read(::fixture(fixture.toLatin1().constData()), &doc, &error), qPrintable(error));
    // Trimmed, so that blank paragraphs a converter puts at either end do not matter.
    QCOMPARE(doc.toPlainText().trimmed(), QString("普通の文、太字の語、斜体の語、下線の語。\n"
                                                  "赤い語、青い語、大きな語、小さな語。\n"
                                                  "Latin Strong Slanted Lined 両方の語"));
    const auto bold = [&](const char* text) {
        // Any weight from DemiBold up counts as bold, so the check does not depend on one exact
        // number.
        return formatAt(doc, QString::fromUtf8(text)).fontWeight() >= QFont::DemiBold;
    };
    const auto italic = [&](const char* text) {
        return formatAt(doc, QString::fromUtf8(text)).fontItalic();
    };
    QVERIFY(!bold("普通") && !italic("普通") && !formatAt(doc, "普通").fontUnderline());
    QVERIFY(bold("太字"));
    QVERIFY(!italic("太字"));
    QVERIFY(italic("斜体"));
    QVERIFY(!bold("斜体"));
    QVERIFY(formatAt(doc, "下線").fontUnderline());
    QCOMPARE(formatAt(doc, "赤い").foreground().color(), QColor(Qt::red));
    QCOMPARE(formatAt(doc, "青い").foreground().color(), QColor(Qt::blue));
    const double normal = formatAt(doc, "普通").fontPointSize();
    QCOMPARE(formatAt(doc, "大きな").fontPointSize(), 20.0);
    QCOMPARE(formatAt(doc, "小さな").fontPointSize(), 8.0);
    QVERIFY(normal == 0 || (normal > 8.0 && normal < 20.0));  // 0: the document's own size
    QVERIFY(bold("Strong") && italic("Slanted") && formatAt(doc, "Lined").fontUnderline());
    QVERIFY(!bold("Latin"));
    QVERIFY(bold("両方") && italic("両方"));
}

// The reverse of the LibreOffice case, where associated properties do apply to Japanese text. If
// the set after \rtlch were used here, \ab0 would remove the bold and \afs40 would give 20 points;
// the right answer is bold at 10.5 points, from \b and \fs21.
void TestRtf::associatedPropertiesOfOtherTextAreIgnored() {
    // As Word writes Japanese: the associated set after \rtlch is for right-to-left text, the
    // ordinary set after \ltrch for this text.
    const QByteArray word =
        "{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0 Century;}{\\f1\\fcharset128 MS Mincho;}}"
        "\\pard\\plain\\loch\\af0\\hich\\af0\\dbch\\af1{\\rtlch\\fcs1\\ab0\\ai0\\af0\\afs40"
        "\\ltrch\\fcs0\\b\\f1\\fs21 \\'93\\'fa\\'96\\'7b}\\par}";
    QTextDocument doc;
    QString error;
    QVERIFY2(rtf::read(word, &doc, &error), qPrintable(error));
    QCOMPARE(doc.toPlainText(), QString("日本"));
    const QTextCharFormat f = formatAt(doc, "日本");
    QVERIFY(f.fontWeight() >= QFont::DemiBold);
    QVERIFY(!f.fontItalic());
    QCOMPARE(f.fontPointSize(), 10.5);
}

void TestRtf::writerRoundTrips() {
    QTextDocument doc;
    // The first text sets no size of its own, so the writer has to take 9 points from the
    // document's default font; the size read back at the end depends on this.
    doc.setDefaultFont(QFont("IPAPGothic", 9));
    QTextCursor c(&doc);
    QTextCharFormat plain;
    c.insertText("普通の文字 {braces} \\back\\ ", plain);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0, 128, 255));
    bold.setFontPointSize(14);
    c.insertText("太字で青", bold);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    QTextCharFormat styled;
    styled.setFontItalic(true);
    styled.setFontUnderline(true);
    styled.setFontStrikeOut(true);
    styled.setFontFamilies({"ＭＳ 明朝"});
    c.insertText("ｶﾀｶﾅ and 한글 and 😀\tend", styled);

    const QByteArray written = rtf::write(doc);
    QVERIFY(written.startsWith("{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl"));
    for (char ch : written) {
        // The cast matters where char is signed: a byte such as 93 would be negative there and
        // pass the comparison.
        QVERIFY(static_cast<unsigned char>(ch) < 0x80);
    }
    QTextDocument back;
    QString error;
    QVERIFY2(rtf::read(written, &back, &error), qPrintable(error));
    QCOMPARE(back.toPlainText(), doc.toPlainText());
    const QTextCharFormat b = formatAt(back, "太字");
    QCOMPARE(b.fontWeight(), int(QFont::Bold));
    QCOMPARE(b.foreground().color(), QColor(0, 128, 255));
    QCOMPARE(b.fontPointSize(), 14.0);
    const QTextCharFormat s = formatAt(back, "ｶﾀ");
    QVERIFY(s.fontItalic() && s.fontUnderline() && s.fontStrikeOut());
    QCOMPARE(s.fontFamilies().toStringList().value(0), QString("ＭＳ 明朝"));
    QCOMPARE(formatAt(back, "普通").fontPointSize(), 9.0);
    QCOMPARE(back.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
}

void TestRtf::writerEscapesAndFallsBack() {
    QTextDocument doc;
    doc.setPlainText("日{");
    const QByteArray written = rtf::write(doc);
    // 日 is U+65E5 with the CP932 bytes 93 FA as fallback; the brace is escaped.
    QVERIFY2(written.contains("\\uc2\\u26085\\'93\\'fa\\{"), written.constData());
    // A reader without Unicode sees the CP932 bytes.
    QByteArray noUnicode = written;
    // Cutting out both control words imitates a reader that does not know them. What is left,
    // \'93\'fa, must decode to 日 through the code page named in the header.
    noUnicode.replace("\\u26085", "");
    noUnicode.replace("\\uc2", "");
    QCOMPARE(textOf(noUnicode), QString("日{"));
}

// No application object is created; the tests only work on documents in memory and show nothing.
QTEST_APPLESS_MAIN(TestRtf)
#include "tst_rtf.moc"
