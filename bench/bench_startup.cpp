// Start to a window with the first document shown: whole runs of the editor beside whole runs of
// a bare Qt Widgets window, alternately, in the same run on the same machine.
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
    const QString editor = dir + QStringLiteral("/zephalt");
    runOnce(bare);  // warm the file cache for both
    runOnce(editor);
    Figures bareMs, japaneseMs, editorMs;
    for (int i = 0; i < 15; ++i) {
        bareMs.ms.push_back(runOnce(bare));
        japaneseMs.ms.push_back(runOnce(bare, {QStringLiteral("--japanese")}));
        editorMs.ms.push_back(runOnce(editor));
    }
    const double b = bareMs.median();
    const double j = japaneseMs.median();
    const double e = editorMs.median();
    std::printf(
        "start to first document shown, median of 15 runs (ms): bare Qt window %.1f, "
        "the same with a Japanese menu and status text %.1f, Zephalt Editor %.1f; "
        "ratios %.2f and %.2f\n",
        b, j, e, e / b, e / j);
    return 0;
}
