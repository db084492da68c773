#include "web/Nvc.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <memory>

#include "files/encoding/TextEncoding.h"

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
            return QStringLiteral("通信のエラーです(%1)。").arg(qtText);
    }
}

// The codec of a charset name, as the encoding code names it; empty when unknown.
QByteArray codecOf(QByteArray charset) {
    charset = charset.trimmed().toLower();
    if (charset == "utf-8" || charset == "utf8") {
        return "UTF-8";
    }
    if (charset == "shift_jis" || charset == "shift-jis" || charset == "sjis" ||
        charset == "x-sjis" || charset == "windows-31j" || charset == "cp932" ||
        charset == "ms932") {
        return "Shift_JIS";
    }
    if (charset == "euc-jp" || charset == "x-euc-jp") {
        return "EUC-JP";
    }
    if (!charset.isEmpty() && QStringDecoder(charset.constData()).isValid()) {
        return charset;
    }
    return QByteArray();
}

QByteArray charsetIn(const QByteArray& text) {
    static const QRegularExpression pattern(
        QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_.:-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
}
}  // namespace

Nvc::Nvc(QWidget* dialogParent) : dialogParent_(dialogParent) {}

Nvc::~Nvc() = default;

QString Nvc::decodeBody(const QByteArray& body, const QByteArray& contentType) {
    const bool bom = body.startsWith("\xEF\xBB\xBF") || body.startsWith("\xFF\xFE") ||
                     body.startsWith("\xFE\xFF");
    if (!bom) {
        QByteArray codec = codecOf(charsetIn(contentType));
        if (codec.isEmpty()) {
            codec = codecOf(charsetIn(body.left(4096)));
        }
        if (!codec.isEmpty()) {
            return encoding::decodeWith(body, codec);
        }
    }
    return encoding::decodeText(body).text;
}

HttpClient::Reply Nvc::OpenURL(const QString& address, qint64 cap) {
    Reply result;
    const QUrl url(address.trimmed(), QUrl::StrictMode);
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
        // Its button, Esc or its frame: every way of cancelling it.
        if (progress && progress->wasCanceled() && !cancelled) {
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
