/*
 * Collects each socket's bytes until the blank line that ends the request headers, then picks a
 * canned reply by the request path. Ordinary replies close the connection, so following a redirect
 * opens another one and raises the count. The work runs in Qt signal handlers, so the thread that
 * owns the server must keep its event loop turning while a client waits. Construct the server
 * before asking for a URL, because the port is known only once it listens.
 */
#pragma once

#include <QHash>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// A real HTTP server on 127.0.0.1 for the web tests, with canned replies by path: Japanese pages
// in several encodings, redirects, errors, silence, a slow drip and more than a cap. It counts
// its connections.
namespace httptest {
inline QByteArray encoded(const char* codec, const QString& text) {
    QStringEncoder encoder(codec);
    return encoder.encode(text);
}

inline const QString kPage = QStringLiteral("<p>日本語のページです。</p>");

// A real HTTP server on 127.0.0.1 with canned replies by path; it counts connections.
class Server : public QObject {
public:
    Server() {
        // No port is given, so the system picks a free one and url() reads it back.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop drains them all.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                    // A request can arrive in pieces, so they are joined before the end of the
                    // headers is sought.
                    request_[socket] += socket->readAll();
                    if (request_[socket].contains("\r\n\r\n")) {
                        // "GET /utf8 HTTP/1.1" splits into three words and the second is the path.
                        // value() yields an empty path where there is no second word.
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
    // Each header passed in must end with its own line break, as the next header follows directly.
    // The length counts encoded bytes, not characters: kPage has 17 characters but takes 37 bytes
    // in UTF-8 and 27 in Shift_JIS.
    static QByteArray response(const QByteArray& status, const QByteArray& headers,
                               const QByteArray& body) {
        return "HTTP/1.1 " + status + "\r\n" + headers +
               "Content-Length: " + QByteArray::number(body.size()) +
               "\r\nConnection: close\r\n\r\n" + body;
    }

    // An unlisted path leaves the reply empty, so the connection closes without a status line.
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
            // Neither the header nor the page names a charset, so only the bytes themselves can
            // reveal it.
            out = response("200 OK", html, encoded("Shift_JIS", kPage));
        } else if (path == "/eucjp") {
            out = response("200 OK", html, "<meta charset=\"EUC-JP\">" + encoded("EUC-JP", kPage));
        } else if (path == "/bom") {
            // The BOM wins over a stale charset.
            out = response("200 OK", "Content-Type: text/html; charset=Shift_JIS\r\n",
                           "\xEF\xBB\xBF" + kPage.toUtf8());
        } else if (path == "/sjis-script-charset") {
            // Only a <meta> declares the page's encoding: not a script's or a link's charset,
            // not a comment, not a content attribute without http-equiv.
            out = response("200 OK", html,
                           "<head><script src=\"a.js\" charset=\"utf-8\"></script>"
                           "<meta charset=\"Shift_JIS\"></head>" +
                               encoded("Shift_JIS", kPage));
        } else if (path == "/sjis-link-charset") {
            out = response("200 OK", html,
                           "<link rel=stylesheet href=\"x.css\" charset=\"utf-8\">"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html; "
                           "charset=Shift_JIS\">" +
                               encoded("Shift_JIS", kPage));
        } else if (path == "/sjis-comment") {
            out = response("200 OK", html,
                           "<!-- <meta charset=\"utf-8\"> --><meta name=\"note\" "
                           "content=\"charset=utf-8\"><meta charset=shift_jis>" +
                               encoded("Shift_JIS", kPage));
        } else if (path == "/latin1-quotes") {
            // Bytes 0x93, 0x94 and 0x96 are curly quotes and a dash in Windows-1252 but control
            // codes in ISO-8859-1. Windows-1252 assigns no character to 0x81.
            out = response("200 OK", "Content-Type: text/html; charset=ISO-8859-1\r\n",
                           "He said \x93hello\x94 \x96 caf\xE9 \x81");
        } else if (path == "/sjis-as-latin1") {
            // The label contradicts the bytes, yet decoding by it cannot fail, since every byte is
            // valid ISO-8859-1.
            out = response("200 OK", "Content-Type: text/html; charset=ISO-8859-1\r\n",
                           encoded("Shift_JIS", kPage));
        } else if (path == "/ascii-label") {
            // 0x80 lies outside ASCII and is the euro sign in Windows-1252. The space also keeps
            // the 5 out of the hex escape.
            out = response("200 OK", html, "<meta charset=us-ascii>\x80 5");
        } else if (path == "/with%20space") {
            // The path is compared as sent, still percent-encoded.
            out = response("200 OK", "Content-Type: text/html; charset=utf-8\r\n", kPage.toUtf8());
        } else if (path == "/broken-gzip") {
            // The header promises gzip but the body is plain text, so unpacking it fails.
            out = response("200 OK", "Content-Type: text/html\r\nContent-Encoding: gzip\r\n",
                           "this is not gzip at all, not at all");
        } else if (path == "/redirect") {
            out = response("302 Found", "Location: /utf8\r\n", "");
        } else if (path == "/loop") {
            // Points back to itself, so it ends only when the client stops following.
            out = response("302 Found", "Location: /loop\r\n", "");
        } else if (path == "/missing") {
            out = response("404 Not Found", html, "<p>marker: not here</p>");
        } else if (path == "/huge") {
            // The body is 307200 bytes.
            out = response("200 OK", html, QByteArray(300 * 1024, 'x'));
        } else if (path == "/ver-same") {
            out = response("200 OK", "Content-Type: text/plain\r\n",
                           QStringLiteral("バージョン:2.1").toUtf8());
        } else if (path == "/ver-newline") {
            // The same text as /ver-same plus a line break, for a client that must trim before
            // comparing.
            out = response("200 OK", "Content-Type: text/plain\r\n",
                           QStringLiteral("バージョン:2.1\r\n").toUtf8());
        } else if (path == "/ver-older") {
            out = response("200 OK", "Content-Type: text/plain\r\n",
                           QStringLiteral("バージョン:1.0").toUtf8());
        } else if (path == "/ver-marker") {
            // The status is 200, so only the body tells that the link is dead.
            out = response("200 OK", html, QStringLiteral("<p>リンクが切れています</p>").toUtf8());
        } else if (path == "/silent") {
            return;  // accepts and never answers
        } else if (path == "/drip") {
            // Promises 100000 bytes but sends one every 50 ms, about 20 a second, so the full body
            // would take some 5000 seconds.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            // The socket owns the timer, so the drip stops when the socket is destroyed.
            auto* drip = new QTimer(socket);
            QObject::connect(drip, &QTimer::timeout, socket, [socket] { socket->write("x"); });
            drip->start(50);
            return;
        }
        socket->write(out);
        // Closes only after the bytes written above have been sent.
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> request_;
};
}  // namespace httptest
