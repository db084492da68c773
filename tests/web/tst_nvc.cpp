#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "HttpServer.h"
#include "web/Nvc.h"

using namespace httptest;

class TestNvc : public QObject {
    Q_OBJECT
private slots:
    void fetches_data();
    void fetches();
    void slowFetchShowsProgressAndCancels();
};

void TestNvc::fetches_data() {
    QTest::addColumn<QString>("address");  // a path on the server, or a whole address
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");  // the page, or a part of the reason
    QTest::addColumn<int>("connections");
    QTest::newRow("UTF-8") << "/utf8" << true << kPage << 1;
    QTest::newRow("Shift_JIS by header") << "/sjis-header" << true << kPage << 1;
    QTest::newRow("Shift_JIS by meta") << "/sjis-meta" << true << kPage << 1;
    QTest::newRow("Shift_JIS by detection") << "/sjis-detected" << true << kPage << 1;
    QTest::newRow("EUC-JP") << "/eucjp" << true << kPage << 1;
    QTest::newRow("BOM over charset") << "/bom" << true << kPage << 1;
    QTest::newRow("redirect") << "/redirect" << true << kPage << 2;
    QTest::newRow("redirect loop") << "/loop" << false << "リダイレクト" << 11;
    QTest::newRow("404") << "/missing" << false << "HTTP 404" << 1;
    QTest::newRow("more than the cap") << "/huge" << false << "大きすぎます" << 1;
    QTest::newRow("never answers") << "/silent" << false << "応答がありません" << 1;
    QTest::newRow("drips too slowly") << "/drip" << false << "終わりませんでした" << 1;
    QTest::newRow("blanks around") << " /utf8 " << true << kPage << 1;
    QTest::newRow("file") << "file:///etc/passwd" << false << "http://" << 0;
    QTest::newRow("data") << "data:text/plain,hello" << false << "http://" << 0;
    QTest::newRow("no scheme") << "127.0.0.1/utf8" << false << "http://" << 0;
    QTest::newRow("refused") << "http://127.0.0.1:1/" << false << "拒否" << 0;
}

void TestNvc::fetches() {
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(int, connections);
    Server server;
    Nvc nvc;
    nvc.setTimeouts(700, 1500);
    nvc.setProgressDelay(60000);
    const QString trimmed = address.trimmed();
    const QString url =
        trimmed.startsWith('/') ? QString(address).replace(trimmed, server.url(trimmed)) : address;
    const HttpClient::Reply reply = nvc.OpenURL(url, 256 * 1024);
    QCOMPARE(reply.ok, ok);
    if (ok) {
        QVERIFY2(reply.text.endsWith(text), qPrintable(reply.text));
        QVERIFY(reply.reason.isEmpty());
    } else {
        QVERIFY(reply.text.isEmpty());
        QVERIFY2(reply.reason.contains(text), qPrintable(reply.reason));
    }
    if (connections == 0) {
        QCOMPARE(server.connections, 0);  // a refused address reaches no server
    } else {
        // Qt may retry a request on a fresh connection when the server closed the last one.
        QVERIFY2(server.connections >= connections && server.connections <= connections + 2,
                 qPrintable(QString::number(server.connections)));
    }
}

void TestNvc::slowFetchShowsProgressAndCancels() {
    Server server;
    Nvc nvc;
    nvc.setTimeouts(10000, 20000);
    nvc.setProgressDelay(200);
    QString label;
    QTimer::singleShot(600, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
                dialog && dialog->isVisible()) {
                label = dialog->labelText();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        }
    });
    QElapsedTimer took;
    took.start();
    const HttpClient::Reply reply = nvc.OpenURL(server.url("/silent"), 1024);
    QVERIFY(took.elapsed() < 5000);
    QVERIFY(!reply.ok);
    QVERIFY2(reply.reason.contains("取り消しました"), qPrintable(reply.reason));
    QVERIFY2(label.contains(server.url("/silent")), qPrintable(label));
}

QTEST_MAIN(TestNvc)
#include "tst_nvc.moc"
