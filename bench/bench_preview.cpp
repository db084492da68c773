// The HTML preview of a 1 MB page: from the command to the page loaded and painted (a grab of the
// view renders it), with a cold engine (the first preview of a fresh process: the plugin and the
// engine start) and warm (hidden and shown again). Beside it, in the same run, a bare
// QWebEngineView loading the same file: the floor.
//   bench_preview                   the whole comparison, in child processes
//   bench_preview editor|bare PATH  one process: a cold preview, then five warm ones (ms each)
// Then key presses in a document, each to the end of its repaint, with no preview, with the
// preview of a calm page and with the preview of a page that shows alert() and confirm() in a
// loop: such a page must cost the typing nothing.
//   bench_preview typing none|calm|dialogs   one process: the medians of 100 presses
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineView>

#include "BenchUtil.h"
#include "SilentPrompter.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "files/FileControl.h"
#include "platform/Clock.h"
#include "shell/Main.h"
#include "web/ViewControl.h"

namespace {
constexpr int kWarmRuns = 5;
constexpr int kColdRuns = 5;

// A page of Japanese paragraphs and a table, about 1 MB.
QByteArray bigPage() {
    QByteArray html = "<html><head><meta charset=\"utf-8\"><title>Big</title></head><body>";
    const QByteArray paragraph =
        QStringLiteral(
            "<p>吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。"
            "何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"
            "</p>\n")
            .toUtf8();
    for (int row = 0; html.size() < (1 << 20); ++row) {
        html += paragraph;
        if (row % 50 == 0) {
            html += "<table border=1><tr><td>品名</td><td>価格</td></tr><tr><td>りんご</td><td>" +
                    QByteArray::number(row) + "</td></tr></table>\n";
        }
    }
    return html + "</body></html>";
}

// Waits for the view's load to end, then paints it.
bool loadedAndPainted(QWebEngineView* view, QSignalSpy& finished) {
    if (finished.isEmpty() && !finished.wait(60000)) {
        return false;
    }
    view->grab();
    return true;
}

int editorRuns(const QString& path) {
    SilentPrompter prompter;
    SystemClock clock;
    Main main(prompter, clock);
    main.show();
    if (!FileControl::OpenPath(main, path)) {
        std::fprintf(stderr, "bench_preview: %s does not open\n", qPrintable(path));
        return 1;
    }
    QApplication::processEvents();
    for (int run = 0; run <= kWarmRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        main.command(QStringLiteral("HtmlView"))->trigger();
        auto* view = main.preview().viewer()
                         ? qobject_cast<QWebEngineView*>(main.preview().viewer()->Web)
                         : nullptr;
        if (!view) {
            std::fprintf(stderr, "bench_preview: no preview (%s)\n", qPrintable(prompter.last));
            return 1;
        }
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        if (!loadedAndPainted(view, finished)) {
            return 1;
        }
        std::printf("%.1f\n", timer.nsecsElapsed() / 1e6);
        main.command(QStringLiteral("HtmlView"))->trigger();
        QApplication::processEvents();
    }
    return 0;
}

int bareRuns(const QString& path) {
    // As the editor does: the engine refuses to start as root with its sandbox on.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    for (int run = 0; run <= kWarmRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        QWebEngineView view;
        view.resize(640, 300);
        view.show();
        QSignalSpy finished(&view, &QWebEngineView::loadFinished);
        view.load(QUrl::fromLocalFile(path));
        if (!loadedAndPainted(&view, finished)) {
            return 1;
        }
        std::printf("%.1f\n", timer.nsecsElapsed() / 1e6);
    }
    return 0;
}

int typingRuns(const QString& kind) {
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("index.html"));
    QFile file(path);
    const QByteArray body =
        kind == "dialogs"
            ? "<script>setTimeout(function() { for (;;) { alert('a'); confirm('b'); } }, 0);"
              "</script>"
            : "<p>穏やかなページです。</p>";
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("<html><head><title>Page</title></head><body>" + body + "</body></html>\n") <
            0) {
        return 1;
    }
    file.close();
    SilentPrompter prompter;
    SystemClock clock;
    Main main(prompter, clock);
    main.resize(1000, 700);
    main.show();
    if (!FileControl::OpenPath(main, path)) {
        return 1;
    }
    QApplication::processEvents();
    if (kind != "none") {
        main.command(QStringLiteral("HtmlView"))->trigger();
        auto* view = main.preview().viewer()
                         ? qobject_cast<QWebEngineView*>(main.preview().viewer()->Web)
                         : nullptr;
        QSignalSpy finished(view, &QWebEngineView::loadFinished);
        if (!view || !loadedAndPainted(view, finished)) {
            return 1;
        }
    }
    RichTextControl* editor = main.activeDocument()->TextErea;
    main.activateWindow();
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    Figures keys;
    for (int i = 0; i < 100; ++i) {
        keys.ms.push_back(timeMs([&] {
            QTest::keyClick(editor, Qt::Key_A);
            QApplication::processEvents();
            QApplication::processEvents();
        }));
    }
    std::printf("%.3f %.3f %.3f\n", keys.median(), keys.percentile(0.95), keys.percentile(1.0));
    return 0;
}

// Cold and warm figures of one kind, each run in a fresh process.
void compare(const QString& kind, const QString& path, Figures& cold, Figures& warm) {
    for (int i = 0; i < kColdRuns; ++i) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {kind, path});
        child.waitForFinished(180000);
        const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
        if (child.exitCode() != 0 || lines.size() != kWarmRuns + 1) {
            std::printf("%s: the run failed\n", qPrintable(kind));
            return;
        }
        cold.ms.push_back(lines[0].toDouble());
        for (int w = 1; w < lines.size(); ++w) {
            warm.ms.push_back(lines[w].toDouble());
        }
    }
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == "editor") {
        return editorRuns(args[1]);
    }
    if (args.size() == 2 && args[0] == "bare") {
        return bareRuns(args[1]);
    }
    if (args.size() == 2 && args[0] == "typing") {
        return typingRuns(args[1]);
    }
    QTemporaryDir dir;
    // The runs, in children, keep their state (the preview's record) and settings to this run.
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("state"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("big.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bigPage()) < 0) {
        return 1;
    }
    file.close();
    Figures editorCold, editorWarm, bareCold, bareWarm;
    compare(QStringLiteral("editor"), path, editorCold, editorWarm);
    compare(QStringLiteral("bare"), path, bareCold, bareWarm);
    std::printf(
        "first preview of a %.1f MB page to loaded and painted, median (ms): cold engine: "
        "Zephalt %.0f, bare QWebEngineView %.0f; warm: Zephalt %.0f, bare QWebEngineView %.0f\n",
        QFileInfo(path).size() / 1048576.0, editorCold.median(), bareCold.median(),
        editorWarm.median(), bareWarm.median());
    for (const char* kind : {"none", "calm", "dialogs"}) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"typing", kind});
        child.waitForFinished(180000);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        if (child.exitCode() != 0 || figures.size() != 3) {
            std::printf("typing beside %s: the run failed\n", kind);
            continue;
        }
        std::printf(
            "a key press in the document, to its repaint, preview %s: median %s ms, "
            "p95 %s ms, max %s ms\n",
            kind, figures[0].constData(), figures[1].constData(), figures[2].constData());
    }
    return 0;
}
