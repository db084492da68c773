// The baseline of the start-up benchmark: a bare Qt Widgets main window with a text editor,
// shown, and ended as soon as it has been painted.
#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTextEdit);
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
