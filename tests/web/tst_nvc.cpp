/*
 * Checks page fetching through OpenURL: decoding, redirects, refused addresses, time limits, the
 * size cap, cancelling and the end of the program. OpenURL returns only when the fetch is over but
 * lets timers run meanwhile, so whatever must happen during a fetch is set up before the call,
 * with a timer or a thread. Replies are judged by their ok flag, then by the text or the reason.
 * Tests that want no progress dialog set its delay to a minute, far beyond the time they take.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

#include "../support/TestHome.h"
#include "HttpServer.h"
#include "platform/EndSignals.h"
#include "web/Nvc.h"

using namespace httptest;

class TestNvc : public QObject {
    Q_OBJECT
private slots:
    void fetches_data();
    void fetches();
    void slowFetchShowsProgressAndCancels();
    void readsNoFurtherThanTheCap();
    // Last: once the program is asked to end, every fetch stops.
    void askedToEndStopsAFetch();
};

void TestNvc::fetches_data() {
    QTest::addColumn<QString>("address");  // a path on the server, or a whole address
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");  // the page, or a part of the reason
    // Zero is exact; other values are a minimum, with some room for retries.
    QTest::addColumn<int>("connections");
    QTest::newRow("UTF-8") << "/utf8" << true << kPage << 1;
    QTest::newRow("Shift_JIS by header") << "/sjis-header" << true << kPage << 1;
    QTest::newRow("Shift_JIS by meta") << "/sjis-meta" << true << kPage << 1;
    QTest::newRow("Shift_JIS by detection") << "/sjis-detected" << true << kPage << 1;
    QTest::newRow("EUC-JP") << "/eucjp" << true << kPage << 1;
    QTest::newRow("BOM over charset") << "/bom" << true << kPage << 1;
    QTest::newRow("a script's charset") << "/sjis-script-charset" << true << kPage << 1;
    QTest::newRow("a link's charset") << "/sjis-link-charset" << true << kPage << 1;
    QTest::newRow("charset= in a comment") << "/sjis-comment" << true << kPage << 1;
    // The curly quotes exist in windows-1252 but are control codes in ISO-8859-1, so they show
    // which table was used. U+0081 has no character in windows-1252 and is expected to come
    // through as that code point.
    QTest::newRow("ISO-8859-1 is windows-1252")
        << "/latin1-quotes" << true << QString::fromUtf8("He said “hello” – café \u0081") << 1;
    QTest::newRow("Shift_JIS behind ISO-8859-1") << "/sjis-as-latin1" << true << kPage << 1;
    // The euro sign is byte 0x80 in windows-1252 and lies outside US-ASCII.
    QTest::newRow("US-ASCII is windows-1252") << "/ascii-label" << true << "€ 5" << 1;
    QTest::newRow("a space in the address") << "/with space" << true << kPage << 1;
    QTest::newRow("broken compression") << "/broken-gzip" << false << "圧縮" << 1;
    QTest::newRow("redirect") << "/redirect" << true << kPage << 2;
    // Counted as in the row above, where one redirect makes two connections: eleven are the first
    // request and ten redirects followed.
    QTest::newRow("redirect loop") << "/loop" << false << "リダイレクト" << 11;
    QTest::newRow("404") << "/missing" << false << "HTTP 404" << 1;
    QTest::newRow("more than the cap") << "/huge" << false << "大きすぎます" << 1;
    QTest::newRow("never answers") << "/silent" << false << "応答がありません" << 1;
    QTest::newRow("drips too slowly") << "/drip" << false << "終わりませんでした" << 1;
    QTest::newRow("blanks around") << " /utf8 " << true << kPage << 1;
    QTest::newRow("file") << "file:///etc/passwd" << false << "http://" << 0;
    QTest::newRow("data") << "data:text/plain,hello" << false << "http://" << 0;
    QTest::newRow("no scheme") << "127.0.0.1/utf8" << false << "http://" << 0;
    // The address names another port than the test server's, so the server's count stays at zero
    // although a connection is tried.
    QTest::newRow("refused") << "http://127.0.0.1:1/" << false << "拒否" << 0;
}

void TestNvc::fetches() {
    QFETCH(QString, address);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QFETCH(int, connections);
    Server server;
    Nvc nvc;
    // Short limits, in milliseconds, keep the rows that never finish from holding up the run.
    nvc.setTimeouts(700, 1500);
    nvc.setProgressDelay(60000);
    const QString trimmed = address.trimmed();
    const QString url =
        trimmed.startsWith('/') ? QString(address).replace(trimmed, server.url(trimmed)) : address;
    // The cap is 262144 bytes, which "/huge" has to exceed and the other pages must stay within.
    const HttpClient::Reply reply = nvc.OpenURL(url, 256 * 1024);
    QCOMPARE(reply.ok, ok);
    if (ok) {
        // Comparing the end only lets a page carry something, such as a charset declaration, ahead
        // of the expected text.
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
    QString label, title;
    // Runs inside OpenURL, 400 ms after the dialog is due. The label and title are copied here
    // because the dialog need not outlive the fetch; if no dialog is visible both stay empty and
    // the checks at the end fail.
    QTimer::singleShot(600, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QProgressDialog*>(widget);
                dialog && dialog->isVisible()) {
                label = dialog->labelText();
                title = dialog->windowTitle();
                QTest::keyClick(dialog, Qt::Key_Escape);
            }
        }
    });
    QElapsedTimer took;
    took.start();
    const HttpClient::Reply reply = nvc.OpenURL(server.url("/silent"), 1024);
    // Far below the 10 and 20 second limits, so the Esc key ended the fetch and not a timeout.
    QVERIFY(took.elapsed() < 5000);
    QVERIFY(!reply.ok);
    QVERIFY2(reply.reason.contains("取り消しました"), qPrintable(reply.reason));
    QVERIFY2(label.contains(server.url("/silent")), qPrintable(label));
    QCOMPARE(title, QString("ページの取得"));
}

void TestNvc::readsNoFurtherThanTheCap() {
    // A page far over the cap, sent from another thread as fast as the socket takes it: the
    // client stops reading at the cap, so the server gets little more than the cap (and what
    // the system's socket buffers hold) off its hands.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port is left at 0, so the system picks a free one; getsockname then writes it back into
    // this structure for the address used below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0);
    QVERIFY(::listen(listener, 1) == 0);
    QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
    std::atomic<qint64> sent = 0;
    // OpenURL keeps this thread busy until the fetch ends, so accepting and sending need a thread
    // of their own.
    std::thread server([&] {
        const int client = ::accept(listener, nullptr, nullptr);
        char request[4096];
        (void)::recv(client, request, sizeof request, 0);
        const QByteArray head =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
            "Content-Length: 1000000000\r\n\r\n";
        (void)::send(client, head.constData(), head.size(), MSG_NOSIGNAL);
        const QByteArray chunk(64 * 1024, 'x');
        // Sending ends when the client has closed the connection and send fails. MSG_NOSIGNAL
        // makes that an error return; otherwise SIGPIPE would by default end the test program.
        for (qint64 n; (n = ::send(client, chunk.constData(), chunk.size(), MSG_NOSIGNAL)) > 0;) {
            sent += n;
        }
        ::close(client);
    });
    Nvc nvc;
    nvc.setProgressDelay(60000);
    const qint64 cap = 1 << 20;
    const HttpClient::Reply reply =
        nvc.OpenURL(QStringLiteral("http://127.0.0.1:%1/").arg(ntohs(address.sin_port)), cap);
    // Joined before the listener is closed, which the thread uses, and before the total is read,
    // so that the count is final.
    server.join();
    ::close(listener);
    QVERIFY(!reply.ok);
    QVERIFY(reply.reason.contains("大きすぎます"));
    // The limit is 1 MiB of cap plus 12 MiB for buffers, 13631488 bytes, against the 1000000000
    // announced.
    QVERIFY2(sent < cap + (12 << 20), qPrintable(QString::number(sent)));
}

void TestNvc::askedToEndStopsAFetch() {
    // Ctrl+C, Ctrl+\\ and SIGTERM reach the program's handler (none of them ends it outright),
    // and a fetch waiting for a silent server stops at once.
    QList<int> seen;
    // Must be in place before the first raise, since the default action of these signals ends the
    // process.
    onEndSignals([&seen](int signal) { seen << signal; });
    ::raise(SIGINT);
    ::raise(SIGQUIT);
    // The handler's calls may arrive through the event loop, so this waits for both, in the order
    // raised.
    QTRY_COMPARE(seen, QList<int>({SIGINT, SIGQUIT}));
    Server server;
    Nvc nvc;
    nvc.setTimeouts(20000, 30000);
    nvc.setProgressDelay(60000);
    QElapsedTimer took;
    took.start();
    QTimer::singleShot(300, [] { ::raise(SIGTERM); });
    const HttpClient::Reply reply = nvc.OpenURL(server.url("/silent"), 1024);
    QVERIFY(!reply.ok);
    // The limits are 20 and 30 seconds, so a return this early comes from the request to end.
    QVERIFY(took.elapsed() < 5000);
    QVERIFY(endRequested());
}

ZEPHALT_TEST_MAIN(TestNvc)
#include "tst_nvc.moc"
