/*
 * Drives the application's print command through a main window fixture and inspects the PDF it
 * writes. A test first stores an answer to the printer dialog in the fixture's prompter, then
 * fills the editor where it needs text and triggers printing; the answer must be in place before
 * the command runs. The resulting file is read back with the external tools pdftotext, pdfinfo and
 * pdffonts, which therefore have to be installed.
 */
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

#include "../support/MainFixture.h"
#include "../support/TestHome.h"

namespace {
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // The result of the wait is not checked: a program that cannot start gives an empty string,
    // which callers see as missing text.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString& pdf) {
    // The final "-" sends the text to standard output, where run() collects it.
    return run("pdftotext", {"-enc", "UTF-8", pdf, "-"});
}

QString pdfInfo(const QString& pdf, const QString& field) {
    for (const QString& line : run("pdfinfo", {pdf}).split('\n')) {
        if (line.startsWith(field + ':')) {
            // Section 1 onwards keeps everything after the first colon, so a value that itself
            // contains colons stays whole.
            return line.section(':', 1).trimmed();
        }
    }
    return QString();
}
}  // namespace

class TestPrinting : public QObject {
    Q_OBJECT
private slots:
    void printsTheWholeTextInTheBaseFont();
    void copiesAndOrientation_data();
    void copiesAndOrientation();
    void longTextBreaksIntoPagesAndWraps();
    void cancelPrintsNothing();
    void emptyDocumentStillPrints();

private:
    // The printer dialog as the user would answer it: print to this PDF file.
    void answerWithPdf(MainFixture& f, const QString& pdf, int copies = 1, bool landscape = false) {
        // Captured by value, since the callback runs after this function has returned. Returning
        // true accepts the dialog; cancelPrintsNothing returns false instead.
        f.prompter.printer = [pdf, copies, landscape](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf);
            printer.setCopyCount(copies);
            printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            return true;
        };
    }
    // Shared by the tests, which use different file names; the rows of copiesAndOrientation reuse
    // copies.pdf.
    QTemporaryDir dir;
};

void TestPrinting::printsTheWholeTextInTheBaseFont() {
    MainFixture f;
    const QString pdf = dir.filePath("japanese.pdf");
    answerWithPdf(f, pdf);
    f.editor()->SetText(QStringLiteral("吾輩は猫である。\r\n名前はまだ無い。\r\nplain bold red"));
    f.editor()->SetSelStart(25);
    f.editor()->SetSelLength(4);
    f.editor()->SetSelBold(true);
    f.editor()->SetSelColor(Qt::red);
    f.clickTool("ToolPrint");
    QCOMPARE(f.prompter.asked.last().kind, QString("printer"));
    QCOMPARE(f.panel(5), QString("プリンターへ情報を出力しました。"));
    const QString text = pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("吾輩は猫である。")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("名前はまだ無い。")));
    QVERIFY(text.contains("plain bold red"));  // the selection does not limit the printout
    const QString fonts = run("pdffonts", {pdf});
    QVERIFY2(fonts.contains("IPAPGothic"), qPrintable(fonts));
    // An empty font list would pass here, but the check for IPAPGothic above has already ruled
    // that out.
    QVERIFY2(!fonts.contains("Bold"), qPrintable(fonts));
}

void TestPrinting::copiesAndOrientation_data() {
    QTest::addColumn<int>("copies");
    QTest::addColumn<int>("lines");
    QTest::newRow("two copies of a line") << 2 << 1;
    QTest::newRow("two copies of five lines") << 2 << 5;
    QTest::newRow("three copies of five lines") << 3 << 5;
}

void TestPrinting::copiesAndOrientation() {
    // Each copy of a text that fits on a page takes one page of its own.
    QFETCH(int, copies);
    QFETCH(int, lines);
    MainFixture f;
    const QString pdf = dir.filePath("copies.pdf");
    answerWithPdf(f, pdf, copies, true);
    QStringList text;
    for (int i = 1; i <= lines; ++i) {
        text << QStringLiteral("一枚に収まる文章 %1").arg(i);
    }
    f.editor()->SetText(text.join("\r\n"));
    f.choose("PrintOut");
    QCOMPARE(f.active()->Dialog.Copies, copies);
    QCOMPARE(f.active()->Dialog.Orientation, 2);
    QCOMPARE(pdfInfo(pdf, "Pages"), QString::number(copies));
    // pdfinfo writes the size as "width x height pts", so after the split item 0 is the width and
    // item 2 the height.
    const QStringList size = pdfInfo(pdf, "Page size").split(' ');
    QVERIFY2(size.value(0).toDouble() > size.value(2).toDouble(), qPrintable(size.join(' ')));
    // Counts the last line, whose number no earlier line contains: with 2 copies of 5 lines, the
    // text ending in 5 must appear twice.
    QCOMPARE(pdfText(pdf).count(QStringLiteral("一枚に収まる文章 %1").arg(lines)), copies);
}

void TestPrinting::longTextBreaksIntoPagesAndWraps() {
    MainFixture f;
    const QString pdf = dir.filePath("long.pdf");
    answerWithPdf(f, pdf);
    QString text;
    for (int i = 1; i <= 200; ++i) {
        text += QStringLiteral("行%1\r\n").arg(i);
    }
    const QString longLine = QStringLiteral("長い行").repeated(80) + QStringLiteral("終わり");
    f.editor()->SetText(text + longLine);
    f.choose("PrintOut");
    QVERIFY(pdfInfo(pdf, "Pages").toInt() >= 3);
    QString printed = pdfText(pdf);
    QVERIFY(printed.contains(QStringLiteral("行1\n")));
    QVERIFY(printed.contains(QStringLiteral("行200")));
    // The long line is there whole, wrapped onto several lines of the page.
    printed.remove('\n');
    // The line has 80 * 3 + 3 = 243 characters, and its distinct ending exposes a cut. Form feeds
    // between pages are not removed, so it must fit on one page.
    QVERIFY(printed.contains(longLine));
}

void TestPrinting::cancelPrintsNothing() {
    MainFixture f;
    // Taken before printing, so that an unchanged panel shows that no success message was written.
    const QString before = f.panel(5);
    f.prompter.printer = [](QPrinter&) { return false; };
    f.editor()->SetText("text");
    f.choose("PrintOut");
    QCOMPARE(f.panel(5), before);
    QCOMPARE(f.prompter.asked.size(), 1);
    QVERIFY(QDir(dir.path()).entryList({"*.pdf"}).filter("cancel").isEmpty());
}

void TestPrinting::emptyDocumentStillPrints() {
    MainFixture f;
    const QString pdf = dir.filePath("empty.pdf");
    answerWithPdf(f, pdf);
    f.choose("PrintOut");
    QCOMPARE(f.panel(5), QString("プリンターへ情報を出力しました。"));
    // For an unreadable PDF pdfInfo gives an empty string, so "1" also proves that a file was
    // written.
    QCOMPARE(pdfInfo(pdf, "Pages"), QString("1"));
}

ZEPHALT_TEST_MAIN(TestPrinting)
#include "tst_printing.moc"
