/*
 * Runs the version check command against a local HTTP server and compares the text it leaves in
 * the editor. reports() is run once for each row of reports_data(), with a fresh server and main
 * form, and also checks the panels and that nothing was asked. guardsUnsavedChanges() starts from
 * typed text, refuses the question, then repeats the command with no document open.
 */
#include <QTest>

#include "../support/MainFixture.h"
#include "../support/TestHome.h"
#include "HttpServer.h"
#include "document/RichTextControl.h"
#include "shell/MenuControl.h"

using namespace httptest;

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// newest goes in with its own line end, if it has one: the row passing "2.1\r\n" expects three
// line breaks before the verdict, the other rows two.
QString report(const QString& newest, const QString& verdict) {
    return "最新バージョンの確認を行います。" + kCrLf + kCrLf + "使用中:バージョン:2.1" + kCrLf +
           newest + kCrLf + kCrLf + verdict;
}
const QString kNewer = QStringLiteral(
    "現在ご使用のバージョンより最新版があります。\r\nホームページよりダウンロードしてください。");
const QString kUnavailable = QStringLiteral("最新のバージョンが取得できませんでした。");
}  // namespace

class TestVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void reports_data();
    void reports();
    void guardsUnsavedChanges();
};

void TestVersionCheck::reports_data() {
    QTest::addColumn<QString>("path");  // "" for a refused connection
    QTest::addColumn<QString>("text");
    QTest::newRow("the same version")
        << "/ver-same" << report("最新版:バージョン:2.1", "現在ご使用のバージョンは最新です。");
    QTest::newRow("the same with a line break")
        << "/ver-newline" << report("最新版:バージョン:2.1\r\n", kNewer);
    // The verdict hangs on equality, not on order: 1.0 against 2.1 in use is still expected to
    // read as a newer version.
    QTest::newRow("an older number") << "/ver-older" << report("最新版:バージョン:1.0", kNewer);
    QTest::newRow("the marker") << "/ver-marker" << report("最新版:取得不可", kUnavailable);
    QTest::newRow("404") << "/missing" << report("最新版:取得不可", kUnavailable);
    QTest::newRow("refused") << "" << report("最新版:取得不可", kUnavailable);
}

void TestVersionCheck::reports() {
    QFETCH(QString, path);
    QFETCH(QString, text);
    // Declared before the fixture, so it is destroyed after it and outlives the main form.
    Server server;
    MainFixture f;
    f.m().VerCF = path.isEmpty() ? QStringLiteral("http://127.0.0.1:1/") : server.url(path);
    // A known text in the panel, so that the comparison below shows the command left it alone.
    f.m().setPanel(5, "before");
    f.choose("VersionChecks");
    QCOMPARE(f.editor()->Text(), text);
    QCOMPARE(f.panel(2), QString("変更:なし"));
    QCOMPARE(f.panel(5), QString("before"));
    QVERIFY(f.prompter.asked.isEmpty());
}

void TestVersionCheck::guardsUnsavedChanges() {
    Server server;
    MainFixture f;
    f.m().VerCF = server.url("/ver-same");
    f.type("mine");
    f.prompter.answers.enqueue(Prompter::Answer::No);
    f.choose("VersionChecks");
    QCOMPARE(f.editor()->Text(), QString("mine"));
    QCOMPARE(f.panel(2), QString("変更:あり"));
    QCOMPARE(f.panel(5), QString("ドキュメントを保存してください。"));
    // The refusal has to come before any request goes out, not merely before the text is replaced.
    QCOMPARE(server.connections, 0);
    // With no document open, one is made first, and nothing is asked.
    f.prompter.reset();
    f.prompter.answers.enqueue(Prompter::Answer::Yes);
    f.active()->close();
    QVERIFY(!f.active());
    // Drops what closing the document may have asked, so that the check below sees the command's
    // own questions.
    f.prompter.reset();
    f.choose("VersionChecks");
    QVERIFY(f.active());
    QVERIFY(f.prompter.asked.isEmpty());
    QVERIFY(f.editor()->Text().endsWith("現在ご使用のバージョンは最新です。"));
    // Closing it asks nothing.
    f.active()->close();
    QVERIFY(f.prompter.asked.isEmpty());
}

ZEPHALT_TEST_MAIN(TestVersionCheck)
#include "tst_versioncheck.moc"
