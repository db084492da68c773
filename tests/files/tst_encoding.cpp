#include <QStringEncoder>
#include <QTest>

#include "../support/Bytes.h"

#include "files/encoding/TextEncoding.h"

using namespace encoding;

class TestEncoding : public QObject {
    Q_OBJECT
private slots:
    // Detection.cpp
    void detects_data();
    void detects();
    // LineEndings.cpp with Encoder.cpp: every byte back
    void roundTripsByteForByte_data();
    void roundTripsByteForByte();
    void lineEndingsAreRewritten();
    // Encoder.cpp
    void cp932WritesOneWayCharactersAsWindows();
    void refusesCharactersTheEncodingCannotHold();
    void endingsOutsideTheTableAreNeverIndexed();
    // Codecs.cpp
    void undecodableBytesSurvive_data();
    void undecodableBytesSurvive();
    void largeUtf8DecodesAsOne_data();
    void largeUtf8DecodesAsOne();
};

void TestEncoding::detects_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("bom");
    QTest::addColumn<QString>("text");
    const QString shortJa = QStringLiteral("日本語");
    const QString longJa =
        QStringLiteral("吾輩は猫である。名前はまだ無い。\r\nどこで生れたかとんと見当がつかぬ。\r\n")
            .repeated(50);
    QTest::newRow("ascii") << QByteArray("plain text\n") << QByteArray("UTF-8") << false
                           << "plain text\n";
    QTest::newRow("utf-8 word") << shortJa.toUtf8() << QByteArray("UTF-8") << false << shortJa;
    QTest::newRow("utf-8 long") << longJa.toUtf8() << QByteArray("UTF-8") << false << longJa;
    // Every length of sequence, at the edges of their ranges.
    const QString planes = QStringLiteral("¢\u0800\uD7FF\uE000\uFFFD😀𠮷\U0010FFFD吉");
    QTest::newRow("utf-8 of every length")
        << planes.toUtf8() << QByteArray("UTF-8") << false << planes;
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + shortJa.toUtf8()
                               << QByteArray("UTF-8") << true << shortJa;
    QTest::newRow("utf-16le bom") << QByteArray("\xFF\xFE") +
                                         QByteArray(reinterpret_cast<const char*>(shortJa.utf16()),
                                                    6)
                                  << QByteArray("UTF-16LE") << true << shortJa;
    // Without a byte order mark, by the zero bytes of its ASCII characters (here its breaks).
    const QString lines = QStringLiteral("一行目\r\n二行目 ok\r\n");
    QTest::newRow("utf-16le without a bom")
        << encoded("UTF-16LE", lines) << QByteArray("UTF-16LE") << false << lines;
    QTest::newRow("utf-16be without a bom")
        << encoded("UTF-16BE", lines) << QByteArray("UTF-16BE") << false << lines;
    QTest::newRow("utf-16le of ascii")
        << encoded("UTF-16LE", "plain\n") << QByteArray("UTF-16LE") << false << "plain\n";
    // ISO-2022-JP (mail text): its escapes to and from the Japanese set.
    const QString mail = QStringLiteral("こんにちは abc\n日本語のメール\n");
    QTest::newRow("iso-2022-jp") << encoded("ISO-2022-JP", mail) << QByteArray("ISO-2022-JP")
                                 << false << mail;
    QTest::newRow("an escape alone is no iso-2022-jp")
        << QByteArray("colour \x1b[1mbold\x1b[0m\n") << QByteArray("UTF-8") << false
        << QStringLiteral("colour \x1b[1mbold\x1b[0m\n");
    // Zero bytes of a binary file are no UTF-16: control characters in what it would read.
    const QByteArray binary("\x01\x00\x02\x00\x7F\x00\x03\x00", 8);
    QTest::newRow("binary with zero bytes")
        << binary << QByteArray("UTF-8") << false << QString::fromLatin1(binary);
    QTest::newRow("sjis word") << sjis(shortJa) << QByteArray("Shift_JIS") << false << shortJa;
    QTest::newRow("sjis kana") << sjis("テスト") << QByteArray("Shift_JIS") << false
                               << QStringLiteral("テスト");
    QTest::newRow("sjis long") << sjis(longJa) << QByteArray("Shift_JIS") << false << longJa;
    QTest::newRow("euc word") << encoded("EUC-JP", shortJa) << QByteArray("EUC-JP") << false
                              << shortJa;
    QTest::newRow("euc kana") << encoded("EUC-JP", "ひらがなです") << QByteArray("EUC-JP") << false
                              << QStringLiteral("ひらがなです");
    QTest::newRow("euc long") << encoded("EUC-JP", longJa) << QByteArray("EUC-JP") << false
                              << longJa;
}

void TestEncoding::detects() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    const DecodedText d = decodeText(bytes);
    QTEST(d.format.codec, "codec");
    QTEST(d.format.bom, "bom");
    QCOMPARE(d.text, text);
    QVERIFY(!d.damaged);
    // As a document holds it: a paragraph per line.
    const Decoded lines = decode(bytes);
    QCOMPARE(lines.text, withLineEnding(text, LineEnding::PS));
    // There is one entry for each paragraph, and the last paragraph counts even without a break
    // after it: "plain text\n" has one line feed and two entries.
    QCOMPARE(lines.lines.endings.size(), text.count(u'\n') + 1);
}

void TestEncoding::roundTripsByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QString ja = QStringLiteral("一行目、テスト\r\n二行目");
    QTest::newRow("utf-8 crlf final") << (ja + "\r\n").toUtf8();
    QTest::newRow("utf-8 lf no final") << QStringLiteral("あ\nい").toUtf8();
    QTest::newRow("utf-8 cr") << QStringLiteral("あ\rい\r").toUtf8();
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + ja.toUtf8();
    QTest::newRow("utf-16le") << QByteArray("\xFF\xFE") +
                                     QByteArray(reinterpret_cast<const char*>(ja.utf16()),
                                                ja.size() * 2);
    QTest::newRow("utf-16be without a bom") << encoded("UTF-16BE", ja + "\r\n");
    QTest::newRow("iso-2022-jp") << encoded("ISO-2022-JP", ja + "\r\nabc\n");
    // A line that goes on in the Japanese set past its break (not as mail writes it): written
    // back as it was read.
    QTest::newRow("iso-2022-jp, a set across a break") << QByteArray("\x1b$B$3$s\n$K$A$O\x1b(B\n");
    // NEC row 13 (①, ㈱), NEC-selected IBM (纊) and IBM extensions (ⅰ, ￢), 〜 as U+FF5E.
    QTest::newRow("cp932 nec ibm") << QByteArray(
        "\x87\x40\x87\x8a\xed\x40\xfa\x40\x81\xca\x81\x60"
        "\x0d\x0a\x82\xa0",
        16);
    // The same, long enough for the encoder's table of plain characters, each many times among
    // plain ones: every spelling still comes back as it was.
    QTest::newRow("cp932 nec ibm, long")
        << (QByteArray("\x87\x40\x87\x8a\xed\x40\xfa\x40\x81\xca\x81\x60", 12) +
            sjis(QStringLiteral("日本語の文章、テスト。\r\n")))
               .repeated(600);
    QTest::newRow("cp932 control codes")
        << sjis(QStringLiteral("ソース")) + QByteArray("\x1a\x1c\x7f");
    QTest::newRow("cp932 lf") << sjis(QStringLiteral("ソース\n表示\n"));
    QTest::newRow("euc-jp") << encoded("EUC-JP", QStringLiteral("日本語の文章\n"));
    QTest::newRow("empty") << QByteArray();
}

// The endings travel inside Decoded beside the text, which is why encodeLines() needs no format
// argument. Comparing as hex makes a failure show the exact byte that differs.
void TestEncoding::roundTripsByteForByte() {
    QFETCH(QByteArray, bytes);
    const Decoded d = decode(bytes);
    QVERIFY(!d.damaged);
    const Encoded e = encodeLines(d);
    QVERIFY(e.ok());
    QCOMPARE(e.bytes.toHex(' '), bytes.toHex(' '));
}

void TestEncoding::cp932WritesOneWayCharactersAsWindows() {
    // Bytes below 0x80 read as themselves, as on Windows.
    QCOMPARE(decodeText(sjis(QStringLiteral("ソ")) + "\x1a\x1c\x7f").text,
             QStringLiteral("ソ\u001a\u001c\u007f"));
    const TextFormat cp932{"Shift_JIS", false, LineEnding::CRLF, {}};
    // These characters share their bytes with others: 81 60 reads as U+FF5E, yet U+301C is written
    // as 81 60 too. Such text is accepted, but it does not read back as the same characters.
    const Encoded e = encode(QStringLiteral("〜−‖¢£¬"), cp932);
    QVERIFY(e.ok());
    QCOMPARE(e.bytes.toHex(' '), QByteArray("81 60 81 7c 81 61 81 91 81 92 81 ca"));
}

void TestEncoding::refusesCharactersTheEncodingCannotHold() {
    const TextFormat cp932{"Shift_JIS", false, LineEnding::CRLF, {}};
    const Encoded e = encode(QStringLiteral("日本語と한국어と😀"), cp932);
    QVERIFY(!e.ok());
    // A refusal gives no partial output, so a caller cannot write half a text by mistake.
    QVERIFY(e.bytes.isEmpty());
    QVERIFY(e.unencodable.contains(QStringLiteral("한")));
    QVERIFY(e.unencodable.contains(QStringLiteral("😀")));
    QVERIFY(!e.unencodable.contains(QStringLiteral("日")));
    QCOMPARE(e.unencodable.count(QStringLiteral("국")), 1);
    // In a long text, as in a short one.
    const Encoded longer = encode(QStringLiteral("日本語と한국어と😀\r\n").repeated(1000), cp932);
    QVERIFY(!longer.ok());
    // The character occurs 1000 times in this text and is still listed once.
    QCOMPARE(longer.unencodable.count(QStringLiteral("국")), 1);
    QVERIFY(longer.unencodable.contains(QStringLiteral("😀")));
    QVERIFY(!longer.unencodable.contains(QStringLiteral("日")));
}

void TestEncoding::endingsOutsideTheTableAreNeverIndexed() {
    // Endings no reading gives (a damaged snapshot's, which its reader refuses): the writer
    // looks none of them up in its table, and breaks the lines with LF.
    Decoded d;
    d.text = QStringLiteral("a\u2029b\u2029c");
    d.format.lineEnding = LineEnding::None;
    d.lines.endings = QByteArray("\x09\xF0\x04", 3);
    const Encoded e = encodeLines(d);
    QVERIFY(e.ok());
    QCOMPARE(e.bytes, QByteArray("a\nb\nc"));
    QVERIFY(!isValidLineSource(d.lines));
    QVERIFY(!isValidFormat(d.format));
}

void TestEncoding::undecodableBytesSurvive_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf-8 with a stray byte")
        << QStringLiteral("日本語").toUtf8() + QByteArray("\xff") + QStringLiteral("です").toUtf8();
    // The length 14 is needed because the data starts with a zero byte, where a C string would
    // already end.
    QTest::newRow("binary") << QByteArray("\x00\x01\xfe\xff\x80\x81\x82 PNG\r\n\x1a", 14);
    // テスト takes six bytes, so five leave the last character with its first byte only.
    QTest::newRow("sjis cut in half") << sjis(QStringLiteral("テスト")).left(5);
}

// Damage is reported by the flag and does not make encoding fail: ok() must hold, and the bytes
// that could not be read must come back in their places.
void TestEncoding::undecodableBytesSurvive() {
    QFETCH(QByteArray, bytes);
    const Decoded d = decode(bytes);
    QVERIFY(d.damaged);
    const Encoded e = encodeLines(d);
    QVERIFY(e.ok());
    QCOMPARE(e.bytes.toHex(' '), bytes.toHex(' '));
}

void TestEncoding::lineEndingsAreRewritten() {
    // CR LF is taken as one break. Handled as two, it would leave an empty line between a and b.
    QCOMPARE(withLineEnding("a\r\nb\rc\nd", LineEnding::LF), QString("a\nb\nc\nd"));
    QCOMPARE(withLineEnding("a\r\nb\rc\nd", LineEnding::CR), QString("a\rb\rc\rd"));
    QCOMPARE(withLineEnding("a\nb\r", LineEnding::CRLF), QString("a\r\nb\r\n"));
    // New lines take the most frequent ending.
    QCOMPARE(decode("x\r\ny\n").format.lineEnding, LineEnding::CRLF);
    // One CRLF against two LF, so LF wins by count. In the check above the two are level at one
    // each, and CRLF is the answer.
    QCOMPARE(decode("x\r\ny\nz\n").format.lineEnding, LineEnding::LF);
    QCOMPARE(decode("x\ry").format.lineEnding, LineEnding::CR);
    QCOMPARE(defaultFormat().lineEnding, LineEnding::LF);
}

// Makes a main() without an application object, which is enough because nothing here needs an
// event loop or a window. The functions defined below still run, since the slots are declared in
// the class.
QTEST_APPLESS_MAIN(TestEncoding)
void TestEncoding::largeUtf8DecodesAsOne_data() {
    // Large files decode in pieces cut after line feeds: every piece must count as the whole.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("damaged");
    const QByteArray lines =
        QStringLiteral("日本語の行とASCII text, line\n").toUtf8().repeated(200000);
    QTest::newRow("clean lines") << lines << QByteArray("UTF-8") << false;
    // 12 bytes repeated 500000 times make 6 MB without a single line feed, so there is no place to
    // cut and the text has to decode in one go.
    QTest::newRow("one long line")
        << QStringLiteral("長い一行").toUtf8().repeated(500000) << QByteArray("UTF-8") << false;
    QByteArray late = lines;
    // A line is 35 bytes, so the whole is 7000000 bytes and the insertion falls at 5250000, the
    // start of a line. The two bytes open a three-byte character, but the next byte starts another
    // one.
    late.insert(late.size() * 3 / 4, "\xe6\x97");  // a cut character in a late piece
    QTest::newRow("damaged late") << late << QByteArray("UTF-8") << true;
    QByteArray marker = lines;
    marker.insert(marker.size() / 2 + 7, QStringLiteral("\uFDD0").toUtf8());
    QTest::newRow("frame marker in a middle piece") << marker << QByteArray("UTF-8") << true;
}

void TestEncoding::largeUtf8DecodesAsOne() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, codec);
    QFETCH(bool, damaged);
    const encoding::Decoded decoded = encoding::decode(bytes);
    QCOMPARE(decoded.format.codec, codec);
    QCOMPARE(decoded.damaged, damaged);
    if (!damaged) {
        QString expected = QString::fromUtf8(bytes);
        expected.replace(u'\n', QChar::ParagraphSeparator);
        // The sizes are compared first, so a wrong length is reported as two numbers. A line feed
        // and a paragraph separator are one character each, so the replacement does not change the
        // length.
        QCOMPARE(decoded.text.size(), expected.size());
        QVERIFY(decoded.text == expected);
    }
    // Whatever was read comes back byte for byte.
    const encoding::Encoded written = encoding::encodeLines(decoded);
    QVERIFY(written.ok());
    QVERIFY(written.bytes == bytes);
}

#include "tst_encoding.moc"
