#include "web/Nvc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressDialog>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

#include "files/encoding/HtmlCharset.h"
#include "files/encoding/TextEncoding.h"
#include "platform/EndSignals.h"

namespace {
const QString kNotHttp =
    QStringLiteral("http:// または https:// で始まるアドレスだけを取得できます。");
const QString kCancelled = QStringLiteral("取得を取り消しました。");
const QString kTooLarge = QStringLiteral("ページが大きすぎます(%1 KB まで)。");
const QString kNoAnswer = QStringLiteral("%1 秒のあいだ応答がありませんでした。");
const QString kTooLong = QStringLiteral("%1 秒たっても終わりませんでした。");
const QString kStatus = QStringLiteral("サーバーがエラーを返しました(HTTP %1 %2)。");
const QString kFetching = QStringLiteral("取得しています…\n%1");
const QString kCancel = QStringLiteral("キャンセル");
const QString kProgressTitle = QStringLiteral("ページの取得");
constexpr qint64 kReadBuffer = 64 * 1024;

QString networkReason(QNetworkReply::NetworkError error, const QString& qtText) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("接続を拒否されました。");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("ホストが見つかりません。");
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("サーバーが接続を切りました。");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("接続がタイムアウトしました。");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("安全な接続(SSL)を確立できませんでした。");
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("転送(リダイレクト)が多すぎます。");
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("安全でない転送先(https から http)には従いません。");
        default:
            // Qt has no error code of its own for a body that does not decompress.
            if (error == QNetworkReply::UnknownContentError &&
                qtText.startsWith(QLatin1String("Decompression failed"))) {
                return QStringLiteral("ページの圧縮を解けませんでした(壊れたデータです)。");
            }
            return QStringLiteral("通信のエラーです(%1)。").arg(qtText);
    }
}

// Browsers' windows-1252: Latin-1 but for 0x80 to 0x9F, where the five bytes the code page
// leaves out stand for the control characters of their value.
QString decodeWindows1252(const QByteArray& bytes) {
    static constexpr char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const uchar b = uchar(c);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b));
    }
    return text;
}

// Japanese as detection reads it: kana make up a good part of what is not ASCII. (Latin text
// read as CP932 gives kanji, hardly ever kana.)
bool readsAsJapanese(const QString& text) {
    qsizetype kana = 0, other = 0;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u >= 0x3040 && u <= 0x30FF) {
            ++kana;
        } else if (u >= 0x80) {
            ++other;
        }
    }
    return kana > 0 && kana * 4 >= kana + other;
}

// The text of bytes in a declared codec: the Japanese ones and UTF-8 keep bytes they cannot
// decode (as the editor keeps them for files), the others decode leniently, as browsers do.
QString decodeDeclared(const QByteArray& bytes, const QByteArray& codec, bool* damaged) {
    *damaged = false;
    if (codec == "UTF-8" || htmlcharset::isJapanese(codec)) {
        return encoding::decodeWith(bytes, codec == "Shift_JIS" ? "Shift_JIS" : codec, damaged);
    }
    if (codec == "windows-1252") {
        return decodeWindows1252(bytes);
    }
    QStringDecoder decoder(codec.constData());
    const QString text = decoder(bytes);
    *damaged = decoder.hasError();
    return text;
}
}  // namespace

Nvc::Nvc(QWidget* dialogParent) : dialogParent_(dialogParent) {}

Nvc::~Nvc() = default;

QString Nvc::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const bool bom = body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFF\xFE") ||
                     body.startsWith("\xFE\xFF");
    QByteArray codec;
    if (!bom) {
        codec = htmlcharset::codecOf(htmlcharset::contentTypeCharset(contentType));
        if (codec.isEmpty()) {
            codec = htmlcharset::codecOf(htmlcharset::metaCharset(body));
            // A page that says in ASCII that it is UTF-16 is not.
            if (codec.startsWith("utf-16")) {
                codec = "UTF-8";
            }
        }
    }
    if (codec.isEmpty()) {
        return encoding::decodeText(body).text;
    }
    bool damaged = false;
    QString text = decodeDeclared(body, codec, &damaged);
    // A declaration that does not fit bytes that read as Japanese: a server's default, or a
    // page saved in another encoding than it says.
    if (!htmlcharset::isJapanese(codec) && (damaged || codec != "UTF-8")) {
        if (encoding::DecodedText detected = encoding::decodeText(body);
            !detected.damaged && readsAsJapanese(detected.text)) {
            return detected.text;
        }
    }
    return text;
}

HttpClient::Reply Nvc::OpenURL(const QString& address, qint64 cap) {
    Reply result;
    // As browsers take a typed address: a blank or another character that an address cannot
    // hold is sent percent-encoded.
    const QUrl url(address.trimmed(), QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")) ||
        url.host().isEmpty()) {
        result.reason = kNotHttp;
        return result;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(10);
    if (!manager_) {
        // Made on the first fetch: the start of the program does not pay for the network.
        manager_ = std::make_unique<QNetworkAccessManager>();
    }
    const QPointer<QNetworkReply> reply = manager_->get(request);
    // Qt reads ahead off the socket without a bound unless told: no more than this waits unread,
    // so that no more than the cap and this much are ever taken in.
    reply->setReadBufferSize(kReadBuffer);

    QByteArray body;
    bool finished = false;
    bool tooLarge = false;
    bool idle = false;
    bool tooLong = false;
    bool cancelled = false;
    QTimer idleTimer;
    idleTimer.setSingleShot(true);
    idleTimer.start(idleMs_);
    QTimer totalTimer;
    totalTimer.setSingleShot(true);
    totalTimer.start(totalMs_);
    QObject::connect(&idleTimer, &QTimer::timeout, [&] {
        idle = true;
        reply->abort();
    });
    QObject::connect(&totalTimer, &QTimer::timeout, [&] {
        tooLong = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, [&] {
        idleTimer.start(idleMs_);
        // No more than the cap is ever read: one byte past it says there is more.
        const QByteArray chunk = reply->read(cap - body.size() + 1);
        if (body.size() + chunk.size() > cap) {
            tooLarge = true;
            reply->abort();
            return;
        }
        body += chunk;
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, [&] { idleTimer.start(idleMs_); });
    QObject::connect(reply, &QNetworkReply::finished, [&] { finished = true; });

    // Wakes the wait up to show the progress dialog in time.
    QTimer wake;
    wake.start(50);
    QElapsedTimer waited;
    waited.start();
    std::unique_ptr<QProgressDialog> progress;
    while (!finished) {
        if (!progress && waited.elapsed() >= progressDelayMs_) {
            progress = std::make_unique<QProgressDialog>(kFetching.arg(url.toDisplayString()),
                                                         kCancel, 0, 0, dialogParent_);
            progress->setWindowTitle(kProgressTitle);
            progress->setWindowModality(Qt::ApplicationModal);
            progress->setMinimumDuration(0);
            QObject::connect(progress.get(), &QProgressDialog::canceled, [&] {
                cancelled = true;
                reply->abort();
            });
            progress->show();
        }
        // Until the dialog shows, the user's input waits; then the dialog takes it.
        QCoreApplication::processEvents(
            (progress ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents) |
            QEventLoop::WaitForMoreEvents);
        // Its button, Esc or its frame: every way of cancelling it; and the program asked to end.
        if (((progress && progress->wasCanceled()) || endRequested()) && !cancelled) {
            cancelled = true;
            reply->abort();
        }
    }

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (cancelled) {
        result.reason = kCancelled;
    } else if (tooLarge) {
        result.reason = kTooLarge.arg(cap / 1024);
    } else if (idle) {
        result.reason = kNoAnswer.arg(idleMs_ / 1000.0);
    } else if (tooLong) {
        result.reason = kTooLong.arg(totalMs_ / 1000.0);
    } else if (status >= 400) {
        result.reason = kStatus.arg(status).arg(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString());
    } else if (reply->error() != QNetworkReply::NoError) {
        result.reason = networkReason(reply->error(), reply->errorString());
    } else {
        body += reply->read(cap - body.size() + 1);
        if (body.size() > cap) {
            result.reason = kTooLarge.arg(cap / 1024);
        } else {
            result.ok = true;
            result.text =
                decodeBody(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
        }
    }
    reply->deleteLater();
    return result;
}
