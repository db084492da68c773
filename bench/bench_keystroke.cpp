// A keystroke at the end of a 50 MB document: the key press, the text change handling (modified
// state, text-dependent commands, line counts) and the status panels.
#include <QApplication>
#include <QTest>

#include "BenchUtil.h"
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
    Figures typed;
    for (int i = 0; i < 200; ++i) {
        typed.ms.push_back(timeMs([&] { QTest::keyClick(editor, Qt::Key_A); }));
    }
    std::printf(
        "keystroke that makes the text as long as the saved one again (compared where "
        "edited): median %.3f ms, max %.3f ms; panel 2 \"%s\"\n",
        undone.median(), undone.percentile(1.0), qPrintable(afterUndone));
    std::printf(
        "keystroke at the end of %d MB (%d lines; load %.0f ms): median %.3f ms, p95 %.3f ms, "
        "max %.3f ms; panel 2 \"%s\"\n",
        megabytes, form->TotalLines, loadMs, typed.median(), typed.percentile(0.95),
        typed.percentile(1.0), qPrintable(main.panel(2)));
    form->TextChange = QStringLiteral("なし");
    return 0;
}
