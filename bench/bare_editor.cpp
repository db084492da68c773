// A bare Qt text widget in a main window that opens the file named on its command line: the
// floor that the editor's window benchmark compares with.
//   bare_editor textedit|plaintextedit FILE
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextEdit>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: bare_editor textedit|plaintextedit FILE\n");
        return 2;
    }
    QFile file(args[2]);
    if (!file.open(QIODevice::ReadOnly)) {
        return 1;
    }
    const QByteArray bytes = file.readAll();
    // The samples are UTF-8, Shift_JIS or EUC-JP: the first that decodes without a fault, as a
    // user of a bare editor would pick it (a wrong decode times other work).
    QString text;
    for (const char* codec : {"UTF-8", "EUC-JP", "Shift_JIS"}) {
        QStringDecoder decoder(codec, QStringDecoder::Flag::Stateless);
        text = decoder.decode(bytes);
        if (!decoder.hasError()) {
            break;
        }
    }
    QMainWindow window;
    window.resize(1000, 700);
    if (args[1] == "plaintextedit") {
        auto* edit = new QPlainTextEdit;
        edit->setPlainText(text);
        window.setCentralWidget(edit);
    } else {
        auto* edit = new QTextEdit;
        edit->setPlainText(text);
        window.setCentralWidget(edit);
    }
    text = QString();
    window.show();
    return app.exec();
}
