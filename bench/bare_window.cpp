// The baseline of the start-up benchmark: a bare Qt Widgets main window with a text editor,
// shown, and ended as soon as it has been painted. With --japanese it also shows a menu and a
// status bar text in Japanese, so that it loads the Japanese font as the editor must.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QTextEdit);
    if (QApplication::arguments().contains(QStringLiteral("--japanese"))) {
        window.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
        window.statusBar()->addWidget(
            new QLabel(QStringLiteral("ドキュメントを新規作成しました。")));
    }
    window.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
