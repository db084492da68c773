// Start to a window with the first document shown, beside a bare Qt Widgets window of a main
// window holding a text editor, measured alternately in the same process.
#include <QApplication>
#include <QMainWindow>
#include <QTextEdit>

#include "BenchUtil.h"
#include "platform/Clock.h"
#include "platform/QtPrompter.h"
#include "shell/Main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QtPrompter prompter;
    SystemClock clock;
    const auto bare = [] {
        QMainWindow window;
        window.setCentralWidget(new QTextEdit);
        window.show();
        QApplication::processEvents();
    };
    const auto editor = [&] {
        Main main(prompter, clock);
        main.show();
        QApplication::processEvents();
    };
    bare();  // warm-up of fonts, styles and plugins for both
    editor();
    Figures bareMs, editorMs;
    for (int i = 0; i < 15; ++i) {
        bareMs.ms.push_back(timeMs(bare));
        editorMs.ms.push_back(timeMs(editor));
    }
    const double b = bareMs.median();
    const double e = editorMs.median();
    std::printf("start-up, median of 15 (ms): bare Qt window %.2f, Zephalt Editor %.2f, ratio %.2f\n",
                b, e, e / b);
    return 0;
}
