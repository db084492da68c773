/*
 * Drives the form that fetches a page's source into the active document, from the menu command to
 * the resulting text, panels, beeps and message boxes. Each row of the fetch table pairs an
 * address and a document state with what must be seen after the button is pressed. Pages come from
 * a server the test runs itself, and questions are answered from a queue that has to be filled
 * before the press. The other tests cover the ways to hide the form, a press with no document
 * open, and the Return key.
 */
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "HttpServer.h"
#include "document/RichTextControl.h"
#include "web/GetSouceForm.h"

using namespace httptest;

class TestGetSouce : public QObject {
    Q_OBJECT
private slots:
    void fetch_data();
    void fetch();
    void showAndHide();
    void enterInTheAddressFetches();
};

void TestGetSouce::fetch_data() {
    QTest::addColumn<QString>("typed");  // a server path starts with "/"
    QTest::addColumn<bool>("changed");   // the document has unsaved changes
    // With -1 nothing is queued, and the test requires that no question was asked.
    QTest::addColumn<int>("answer");     // to the question, if asked: 1 Yes, 0 No
    // A null string stands for the served page, while "" means a document that is really empty.
    QTest::addColumn<QString>("text");   // the document's text afterwards
    // "set" is the marker written before the press, so a row expecting it requires that the panel
    // was left alone.
    QTest::addColumn<QString>("panel5");
    QTest::addColumn<int>("beeps");
    QTest::addColumn<QString>("warning");  // part of the 警告 box, "" for none
    const QString page = kPage;
    const QString mine = QStringLiteral("mine");
    QTest::newRow("bare http://") << "http://" << false << -1 << ""
                                  << "set" << 1 << "";
    QTest::newRow("empty") << "" << false << -1 << ""
                           << "set" << 1 << "";
    QTest::newRow("unchanged: no question")
        << "/utf8" << false << -1 << page << "ソースを取得します。" << 0 << "";
    QTest::newRow("changed, Yes") << "/sjis-header" << true << 1 << QString()
                                  << "ソースを取得します。" << 0 << "";
    QTest::newRow("changed, No") << "/utf8" << true << 0 << mine << "ドキュメントを保存して下さい。"
                                 << 1 << "";
    QTest::newRow("404 keeps the text") << "/missing" << false << -1 << ""
                                        << "ソースを取得できませんでした。" << 1 << "HTTP 404";
    // Agreeing to lose the changes does not empty the document: when the fetch fails, "mine" is
    // still there.
    QTest::newRow("404, changed, Yes")
        << "/missing" << true << 1 << mine << "ソースを取得できませんでした。" << 1 << "HTTP 404";
    QTest::newRow("no scheme") << "127.0.0.1/utf8" << false << -1 << ""
                               << "ソースを取得できませんでした。" << 1 << "http://";
    QTest::newRow("blanks around")
        << " /utf8 " << false << -1 << page << "ソースを取得します。" << 0 << "";
}

void TestGetSouce::fetch() {
    QFETCH(QString, typed);
    QFETCH(bool, changed);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(QString, panel5);
    QFETCH(int, beeps);
    QFETCH(QString, warning);
    Server server;
    MainFixture f;
    if (changed) {
        f.type("mine");
    }
    const QString panel2 = f.panel(2);
    f.m().setPanel(5, "set");
    if (answer >= 0) {
        f.prompter.answers.enqueue(answer ? Prompter::Answer::Yes : Prompter::Answer::No);
    }
    f.choose("GetSouce");
    auto* form = f.m().findChild<GetSouceForm*>();
    QVERIFY(form);
    QCOMPARE(form->Surl->text(), QString("http://"));
    // Showing the form writes its own message to panel 5, so the marker has to be put back before
    // the press.
    f.m().setPanel(5, "set");
    const QString trimmed = typed.trimmed();
    // Only the path is replaced by the server's address, so blanks typed around it remain and the
    // form has to cope with them.
    form->Surl->setText(
        trimmed.startsWith('/') ? QString(typed).replace(trimmed, server.url(trimmed)) : typed);
    // The results are compared right after this without waiting, so the fetch has to be finished
    // when the click returns.
    QTest::mouseClick(form->GetS, Qt::LeftButton);
    const bool fetched = panel5 == "ソースを取得します。";
    QCOMPARE(f.editor()->Text(), text.isNull() ? kPage : text);
    QCOMPARE(f.panel(5), panel5);
    QCOMPARE(f.prompter.beeps, beeps);
    if (!fetched) {
        // Panel 2 has to stay as it was whenever no page was taken over.
        QCOMPARE(f.panel(2), panel2);
    }
    QStringList warnings;
    for (const auto& asked : f.prompter.asked) {
        if (asked.title == "警告") {
            warnings << asked.text;
        }
        if (asked.title == "確認") {
            QCOMPARE(asked.text, QString("変更を保存しなくて宜しいでしょうか?"));
            QCOMPARE(asked.icon, Prompter::Icon::Question);
        }
    }
    // Whatever is not a warning counts as a question, so a box with an unexpected title fails here
    // too.
    QCOMPARE(f.prompter.asked.size() - warnings.size(), answer >= 0 ? 1 : 0);
    if (warning.isEmpty()) {
        QVERIFY(warnings.isEmpty());
    } else {
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].contains(warning), qPrintable(warnings[0]));
        // The warning has to name the address as requested, without the blanks around it.
        QVERIFY(warnings[0].contains(typed.trimmed().startsWith('/') ? server.url(trimmed)
                                                                     : typed.trimmed()));
    }
    form->close();
}

void TestGetSouce::showAndHide() {
    MainFixture f;
    f.choose("GetSouce");
    auto* form = f.m().findChild<GetSouceForm*>();
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->windowTitle(), QString(" ソース取得"));
    QCOMPARE(f.panel(5), QString("ソース取得フォームを表示しました。"));
    // An address other than the initial one, so that the first round below can tell a fresh form
    // from the old one shown again.
    form->Surl->setText("http://example.invalid/");
    for (const char* how : {"menu", "frame", "Esc"}) {
        f.m().setPanel(5, QString());
        if (QByteArray(how) == "menu") {
            f.choose("GetSouce");
        } else if (QByteArray(how) == "frame") {
            form->close();
        } else {
            QTest::keyClick(form, Qt::Key_Escape);
        }
        QCOMPARE(f.panel(5), QString("ソース取得フォームを非表示にしました。"));
        // The form is destroyed only later, from the event loop. This marker shows that its
        // destruction does not write the message a second time.
        f.m().setPanel(5, "later");
        QTRY_VERIFY(!f.m().findChild<GetSouceForm*>());
        QCOMPARE(f.panel(5), QString("later"));
        f.choose("GetSouce");
        form = f.m().findChild<GetSouceForm*>();
        QVERIFY(form);
        QCOMPARE(form->Surl->text(), QString("http://"));
    }
    // With no document open the button only beeps.
    f.active()->close();
    QVERIFY(!f.active());
    form->Surl->setText("http://127.0.0.1:1/");
    QTest::mouseClick(form->GetS, Qt::LeftButton);
    // Beeps are counted from the start of the test, so showing and hiding the form must not have
    // made one either.
    QCOMPARE(f.prompter.beeps, 1);
    form->close();
}

void TestGetSouce::enterInTheAddressFetches() {
    Server server;
    MainFixture f;
    f.choose("GetSouce");
    auto* form = f.m().findChild<GetSouceForm*>();
    QVERIFY(form);
    form->Surl->setText(server.url("/utf8"));
    // Return in the address field has to give the same text and message as pressing the button,
    // also without any wait.
    QTest::keyClick(form->Surl, Qt::Key_Return);
    QCOMPARE(f.editor()->Text(), kPage);
    QCOMPARE(f.panel(5), QString("ソースを取得します。"));
    form->close();
}

ZEPHALT_TEST_MAIN(TestGetSouce)
#include "tst_getsouce.moc"
