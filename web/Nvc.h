#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QWidget;

// The program's HTTP client: one blocking fetch of a page as text.
class HttpClient {
public:
    struct Reply {
        bool ok = false;
        QString text;    // the body, decoded; empty on a failure
        QString reason;  // why it failed, in Japanese
    };
    virtual ~HttpClient() = default;
    // Fetches an http or https address (blanks around it ignored) and waits for the transfer's
    // end, reading at most cap bytes of body.
    virtual Reply OpenURL(const QString& address, qint64 cap) = 0;
};

// OpenURL over QNetworkAccessManager. It waits in a nested event loop that holds user input
// back; a fetch that takes longer than half a second shows a modal progress dialog with the
// address and a cancel button (a cancel is a failure). Only http and https addresses are
// fetched (file:, data: and the rest are refused without a connection); at most 10 redirects,
// never from https to http; an HTTP status of 400 or more is a failure; the transfer gives up
// after a time without data and after a time in all; no more than the cap (and a small read
// buffer) is ever taken off the socket. Bytes become text as browsers decode them: by their BOM,
// else the HTTP charset, else a <meta> charset (the HTML prescan of the first 4 KB), with labels
// mapped as browsers map them (ISO-8859-1 is windows-1252); a non-Japanese declaration over
// bytes that read as Japanese gives way to the detection of plain files (UTF-8, CP932, EUC-JP),
// which also decodes what declares nothing.
class Nvc final : public HttpClient {
public:
    static constexpr qint64 kPageCap = 16 << 20;
    static constexpr qint64 kVersionCap = 64 << 10;

    explicit Nvc(QWidget* dialogParent = nullptr);
    ~Nvc() override;
    Reply OpenURL(const QString& address, qint64 cap) override;

    // Tests shorten the waits.
    void setTimeouts(int idleMs, int totalMs) {
        idleMs_ = idleMs;
        totalMs_ = totalMs;
    }
    void setProgressDelay(int ms) { progressDelayMs_ = ms; }

    // The text of body bytes, by BOM, charset and detection, as OpenURL decodes them.
    static QString decodeBody(const QByteArray& body, const QByteArray& contentType);

private:
    QWidget* dialogParent_;
    std::unique_ptr<QNetworkAccessManager> manager_;
    int idleMs_ = 15000;
    int totalMs_ = 60000;
    int progressDelayMs_ = 500;
};
