#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include "web/Nvc.h"

namespace {
QByteArray encoded(const char* codec, const QString& text) {
    QStringEncoder encoder(codec);
    return encoder.encode(text);
}

const QString kPage = QStringLiteral("<p>日本語のページです。</p>");

// A real HTTP server on 127.0.0.1 with canned replies by path; it counts connections.
class Server : public QObject {
public:
    Server() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    request_[socket] += socket->readAll();
                    if (request_[socket].contains("\r\n\r\n")) {
                        answer(socket, request_[socket].split(' ').value(1));
                    }
                });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    int connections = 0;

private:
    static QByteArray response(const QByteArray& status, const QByteArray& headers,
                               const QByteArray& body) {
        return "HTTP/1.1 " + status + "\r\n" + headers +
               "Content-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    void answer(QTcpSocket* socket, const QByteArray& path) {
        const QByteArray html = "Content-Type: text/html\r\n";
        QByteArray out;
        if (path == "/utf8") {
            out = response("200 OK", "Content-Type: text/html; charset=utf-8\r\n", kPage.toUtf8());
        } else if (path == "/sjis-header") {
            out = response("200 OK", "Content-Type: text/html; charset=Shift_JIS\r\n",
                           encoded("Shift_JIS", kPage));
        } else if (path == "/sjis-meta") {
            out = response("200 OK", html,
                           "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=shift_jis\">" +
                               encoded("Shift_JIS", kPage));
        } else if (path == "/sjis-detected") {
            out = response("200 OK", html, encoded("Shift_JIS", kPage));
        } else if (path == "/eucjp") {
            out = response("200 OK", html, "<meta charset=\"EUC-JP\">" + encoded("EUC-JP", kPage));
        } else if (path == "/bom") {
            // The BOM wins over a stale charset.
            out = response("200 OK", "Content-Type: text/html; charset=Shift_JIS\r\n",
                           "\xEF\xBB\xBF" + kPage.toUtf8());
        } else if (path == "/redirect") {
            out = response("302 Found", "Location: /utf8\r\n", "");
        } else if (path == "/loop") {
            out = response("302 Found", "Location: /loop\r\n", "");
        } else if (path == "/missing") {
            out = response("404 Not Found", html, "<p>marker: not here</p>");
        } else if (path == "/huge") {
            out = response("200 OK", html, QByteArray(300 * 1024, 'x'));
        } else if (path == "/silent") {
            return;  // accepts and never answers
        } else if (path == "/drip") {
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(50);
            return;
        }
        socket->write(out);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> request_;
};
}  // namespace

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
    QCOMPARE(server.connections, connections);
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
