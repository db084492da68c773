// Owns the X clipboard with the HTML (and a plain text) given on the command line, as a browser
// does after a copy, until it is ended; prints "ready" once the clipboard is set.
//   clipboard_owner HTML PLAIN
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        return 2;
    }
    auto* data = new QMimeData;
    data->setHtml(QString::fromUtf8(argv[1]));
    data->setText(QString::fromUtf8(argv[2]));
    QApplication::clipboard()->setMimeData(data);
    QTimer::singleShot(200, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
