// Start to a window with the first document shown: whole runs of the editor beside whole runs of
// a bare Qt Widgets window, alternately, in the same run on the same machine. Also the bare window
// linked with the browser engine (what linking the preview's engine into the program would
// cost), and, with --baseline PATH, another build of the editor (bench/startup_vs_release.sh
// builds the last release without the web tools for it).
#include <QCoreApplication>
#include <QProcess>

#include "BenchUtil.h"

namespace {
double runOnce(const QString& program, const QStringList& args = {}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZEPHALT_EXIT_WHEN_SHOWN"), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    return timeMs([&] {
        process.start(program, args);
        process.waitForFinished(30000);
    });
}
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QString dir = QCoreApplication::applicationDirPath();
    const QString bare = dir + QStringLiteral("/bare_window");
    const QString engine = dir + QStringLiteral("/bare_window_engine");
    const QString editor = dir + QStringLiteral("/zephalt");
    const QStringList args = QCoreApplication::arguments();
    const qsizetype at = args.indexOf(QStringLiteral("--baseline"));
    const QString baseline = at > 0 && at + 1 < args.size() ? args[at + 1] : QString();
    for (const QString& program : {bare, engine, editor, baseline}) {
        if (!program.isEmpty()) {
            runOnce(program);  // warm the file cache for each
        }
    }
    Figures bareMs, japaneseMs, engineMs, editorMs, baselineMs;
    for (int i = 0; i < 15; ++i) {
        bareMs.ms.push_back(runOnce(bare));
        japaneseMs.ms.push_back(runOnce(bare, {QStringLiteral("--japanese")}));
        engineMs.ms.push_back(runOnce(engine));
        editorMs.ms.push_back(runOnce(editor));
        if (!baseline.isEmpty()) {
            baselineMs.ms.push_back(runOnce(baseline));
        }
    }
    const double b = bareMs.median();
    const double j = japaneseMs.median();
    const double e = editorMs.median();
    std::printf(
        "start to first document shown, median of 15 runs (ms): bare Qt window %.1f, "
        "the same with a Japanese menu and status text %.1f, Zephalt Editor %.1f; "
        "ratios %.2f and %.2f\n",
        b, j, e, e / b, e / j);
    std::printf("the bare window linked with the browser engine: %.1f ms (+%.1f)\n",
                engineMs.median(), engineMs.median() - b);
    if (!baseline.isEmpty()) {
        std::printf("the baseline build %s: %.1f ms; this build %+.1f ms\n", qPrintable(baseline),
                    baselineMs.median(), e - baselineMs.median());
    }
    return 0;
}
