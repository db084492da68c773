// A keystroke at the end of a 50 MB document: the key press, the text change handling (modified
// state, text-dependent commands, line counts) and the status panels; then the same with the
// recovery of unsaved work on, and the pause its snapshot makes a little after the typing.
#include <QApplication>
#include <QTest>

#include <QTemporaryDir>

#include "BenchUtil.h"
#include "document/Recovery.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "platform/Clock.h"
#include "platform/QtPrompter.h"
#include "shell/Main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    QtPrompter prompter;
    SystemClock clock;
    Main main(prompter, clock);
    main.show();
    QApplication::processEvents();
    TextForm* form = main.activeDocument();
    RichTextControl* editor = form->TextErea;

    const QString line =
        QStringLiteral("Zephalt エディタの性能測定用の行です。 The quick brown fox jumps.\r\n");
    QString text;
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024 / 2;  // UTF-16 code units
    text.reserve(target + line.size());
    while (text.size() < target) {
        text += line;
    }
    const double loadMs = timeMs([&] {
        editor->SetText(text);
        form->MarkSaved();
        form->TextChange = QStringLiteral("なし");
    });
    QApplication::processEvents();
    editor->SetSelStart(editor->TextLength());
    editor->setFocus();

    Figures undone;
    for (int i = 0; i < 50; ++i) {
        QTest::keyClick(editor, Qt::Key_B);
        undone.ms.push_back(timeMs([&] { QTest::keyClick(editor, Qt::Key_Backspace); }));
    }
    const QString afterUndone = main.panel(2);
    const auto typeKeys = [&] {
        // Each series on a fresh line: a longer line costs more to lay out again.
        QTest::keyClick(editor, Qt::Key_Return);
        Figures typed;
        for (int i = 0; i < 200; ++i) {
            typed.ms.push_back(timeMs([&] { QTest::keyClick(editor, Qt::Key_A); }));
        }
        return typed;
    };
    Figures typed = typeKeys();
    std::printf(
        "keystroke that makes the text as long as the saved one again (compared where "
        "edited): median %.3f ms, max %.3f ms; panel 2 \"%s\"\n",
        undone.median(), undone.percentile(1.0), qPrintable(afterUndone));
    std::printf(
        "keystroke at the end of %d MB (%d lines; load %.0f ms): median %.3f ms, p95 %.3f ms, "
        "max %.3f ms; panel 2 \"%s\"\n",
        megabytes, form->TotalLines, loadMs, typed.median(), typed.percentile(0.95),
        typed.percentile(1.0), qPrintable(main.panel(2)));

    QTemporaryDir state;
    Recovery recovery(state.path());
    main.setRecovery(&recovery);
    Figures recovering = typeKeys();
    const double pauseMs = timeMs([&] { main.flushRecovery(); });
    const double writeMs = timeMs([&] { recovery.snapshots(); });
    std::printf(
        "the same with recovery on: median %.3f ms, p95 %.3f ms, max %.3f ms | the snapshot "
        "%d ms after the last key: window held %.0f ms, then written in the background in "
        "%.0f ms more (%lld bytes)\n",
        recovering.median(), recovering.percentile(0.95), recovering.percentile(1.0),
        recovery.delayMs(), pauseMs, writeMs,
        static_cast<long long>(QFileInfo(QDir(state.path())
                                             .entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)
                                             .value(0)
                                             .absoluteFilePath() +
                                         "/Tab_1.snapshot")
                                   .size()));
    form->TextChange = QStringLiteral("なし");
    main.setRecovery(nullptr);
    return 0;
}
