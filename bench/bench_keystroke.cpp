// Key presses in a large document, at its top, in its middle and at its end, each timed to the
// end of its repaint: the key press, the text change handling (modified state, text-dependent
// commands, line counts), the status panels and the painting of the window. Beside it the same
// keys in a bare QPlainTextEdit (the floor); then the editor with the recovery of unsaved work
// on, and the pause its snapshot makes a little after the typing.
//   bench_keystroke [MB] [colours]   (50 MB by default; colours: only the keys with colours)
#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "BenchUtil.h"
#include "document/Recovery.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "files/rtf/Rtf.h"
#include "platform/Clock.h"
#include "platform/QtPrompter.h"
#include "shell/Main.h"

namespace {

QString sample(int megabytes) {
    const QString line =
        QStringLiteral("Zephalt エディタの性能測定用の行です。 The quick brown fox jumps.\r\n");
    QString text;
    const qsizetype target = qsizetype(megabytes) * 1024 * 1024 / 2;  // UTF-16 code units
    text.reserve(target + line.size());
    while (text.size() < target) {
        text += line;
    }
    return text;
}

bool writeUtf8(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

// Events run until none is left: the repaint the key asked for is done.
void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

// Keys at the caret in the control: each press with its repaint.
Figures typeAt(QPlainTextEdit* edit, QWidget* window, int qtPosition, int presses) {
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(qtPosition);
    edit->setTextCursor(cursor);
    edit->ensureCursorVisible();
    window->repaint();
    settle();
    Figures figures;
    for (int i = 0; i < presses; ++i) {
        figures.ms.push_back(timeMs([&] {
            QTest::keyClick(edit, Qt::Key_A);
            settle();
        }));
    }
    return figures;
}

struct Where {
    const char* name;
    double share;  // of the document
};
constexpr Where kPlaces[] = {{"top", 0.0}, {"middle", 0.5}, {"end", 1.0}};

int positionAt(const QTextDocument* document, double share) {
    if (share >= 1.0) {
        return document->characterCount() - 1;
    }
    return document->findBlockByNumber(int(share * (document->blockCount() - 1))).position();
}

void print(const char* who, const char* where, Figures figures) {
    std::printf("%-26s %-6s median %7.3f ms, p95 %7.3f ms, max %7.3f ms\n", who, where,
                figures.median(), figures.percentile(0.95), figures.percentile(1.0));
}

QString minifiedScript() {
    QString script;
    for (int i = 0; script.size() < 2 * 1024 * 1024; ++i) {
        script += QStringLiteral("var a%1=f(b,%1);if(a%1>2){c.push(\"値%1\")}").arg(i);
    }
    return script;
}

void colours(Main& main, TextForm* form, const QString& text, const QString& scriptPath,
             const QTemporaryDir& files) {
    RichTextControl* editor = form->TextErea;
    constexpr int kPresses = 100;
    // Colours: a page as large as the sample (markup, a long script, markup), read as HTML,
    // and the 2 MB script read as JavaScript: keys at the top, middle and end, and Page Down
    // from the middle, with the colours of the language and without them.
    form->RightTurn = QStringLiteral("100000");
    QString page = QStringLiteral("<!DOCTYPE html>\r\n<html><body>\r\n");
    const QString markup = QStringLiteral("<p class=\"note\">税込み &amp; <b>送料無料</b></p>\r\n");
    const QString code = QStringLiteral(
        "  var total = items.reduce(function (a, b) { return a + b.price; }, 0); // 合計\r\n");
    while (page.size() < text.size() / 4) {
        page += markup;
    }
    page += QStringLiteral("<script>\r\n");
    while (page.size() < text.size() * 3 / 4) {
        page += code;
    }
    page += QStringLiteral("</script>\r\n");
    while (page.size() < text.size()) {
        page += markup;
    }
    const QString pagePath = files.filePath("page.html");
    if (!writeUtf8(pagePath, page)) {
        return;
    }
    struct Coloured {
        const char* name;
        QString path;
        syntax::Language language;
    };
    for (const Coloured& file : {Coloured{"page", pagePath, syntax::Language::Html},
                                 Coloured{"2 MB line", scriptPath, syntax::Language::JavaScript}}) {
        for (const bool colours : {true, false}) {
            editor->SetLanguage(syntax::Language::None);
            const double readMs = timeMs([&] {
                editor->FillFromFile(file.path, 1);
                editor->SetLanguage(file.language);
                editor->SetColours(colours);
                main.repaint();
                settle();
            });
            const QByteArray who =
                QByteArray("editor, ") + file.name + (colours ? ", colours" : ", no colours");
            std::printf("%s: read and shown in %.0f ms\n", who.constData(), readMs);
            for (const Where& where : kPlaces) {
                const int at = editor->toQtPosition(int(where.share * editor->TextLength()));
                print(who.constData(), where.name, typeAt(editor, &main, at, kPresses));
            }
            editor->undo();
            QTextCursor middle = editor->textCursor();
            middle.setPosition(editor->toQtPosition(editor->TextLength() / 2));
            editor->setTextCursor(middle);
            settle();
            Figures pages;
            for (int i = 0; i < 30; ++i) {
                pages.ms.push_back(timeMs([&] {
                    QTest::keyClick(editor, Qt::Key_PageDown);
                    settle();
                }));
            }
            print(who.constData(), "PgDn", pages);
            form->TextChange = QStringLiteral("なし");
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int megabytes = argc > 1 ? std::atoi(argv[1]) : 50;
    constexpr int kPresses = 100;
    const QString text = sample(megabytes);

    {
        QPlainTextEdit bare;
        bare.resize(1000, 700);
        bare.show();
        bare.setPlainText(text);
        settle();
        bare.setFocus();
        for (const Where& where : kPlaces) {
            print("bare QPlainTextEdit", where.name,
                  typeAt(&bare, &bare, positionAt(bare.document(), where.share), kPresses));
        }
    }

    QtPrompter prompter;
    SystemClock clock;
    Main main(prompter, clock);
    main.resize(1000, 700);
    main.show();
    settle();
    TextForm* form = main.activeDocument();
    RichTextControl* editor = form->TextErea;
    // Read from a file, as the user opens one (its lines go in in groups).
    QTemporaryDir files;
    const QString path = files.filePath("sample.txt");
    if (!writeUtf8(path, text)) {
        return 1;
    }
    if (argc > 2 && QByteArray(argv[2]) == "colours") {
        const QString scriptPath = files.filePath("script.js");
        if (!writeUtf8(scriptPath, minifiedScript())) {
            return 1;
        }
        colours(main, form, text, scriptPath, files);
        return 0;
    }
    const double loadMs = timeMs([&] {
        editor->FillFromFile(path, 1);
        form->MarkSaved();
        form->TextChange = QStringLiteral("なし");
    });
    settle();
    editor->setFocus();
    std::printf("editor: %d MB, %d lines, read in %.0f ms\n", megabytes, form->TotalLines, loadMs);
    for (const Where& where : kPlaces) {
        print("editor", where.name,
              typeAt(editor, &main, positionAt(editor->document(), where.share), kPresses));
    }

    // A key and its undo at the end: the text is as long as the saved one again, and is
    // compared where it was edited.
    Figures undone;
    for (int i = 0; i < 50; ++i) {
        QTest::keyClick(editor, Qt::Key_B);
        settle();
        undone.ms.push_back(timeMs([&] {
            QTest::keyClick(editor, Qt::Key_Backspace);
            settle();
        }));
    }
    print("editor, key making it equal", "end", undone);

    QTemporaryDir state;
    Recovery recovery(state.path());
    main.setRecovery(&recovery);
    // In a line of its own, as long as the one typed into without recovery.
    print("editor with recovery on", "middle",
          typeAt(editor, &main, positionAt(editor->document(), 0.51), kPresses));
    const double pauseMs = timeMs([&] { main.flushRecovery(); });
    const double writeMs = timeMs([&] { recovery.snapshots(); });
    // The next one, after a few more keys: only what they changed is taken out again.
    typeAt(editor, &main, positionAt(editor->document(), 0.51), 5);
    const double nextMs = timeMs([&] { main.flushRecovery(); });
    recovery.snapshots();
    std::printf(
        "the snapshot %d ms after the last key: window held %.0f ms (the next, a few keys "
        "later: %.1f ms), then written in the background in %.0f ms more\n",
        recovery.delayMs(), pauseMs, nextMs, writeMs);
    form->TextChange = QStringLiteral("なし");

    // The same in a rich text document as large, a bold run in every line: what the window is
    // held for at its snapshot (the formats taken out, the RTF written on the recovery's thread),
    // beside writing its RTF, which the snapshot did on the window's thread before.
    {
        QTextDocument rich;
        QTextCursor cursor(&rich);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        const QStringList lines = text.left(text.size() / 2).split(QStringLiteral("\r\n"));
        for (const QString& line : lines) {
            cursor.insertText(line.left(8), bold);
            cursor.insertText(line.mid(8), QTextCharFormat());
            cursor.insertBlock();
        }
        const QString rtfPath = files.filePath("sample.rtf");
        QFile out(rtfPath);
        if (!out.open(QIODevice::WriteOnly) || out.write(rtf::write(rich)) < 0) {
            return 1;
        }
        out.close();
        editor->FillFromFile(rtfPath, 0);
        form->MarkSaved();
        settle();
        typeAt(editor, &main, editor->document()->characterCount() / 2, 5);
        const double heldMs = timeMs([&] { main.flushRecovery(); });
        const double writtenMs = timeMs([&] { recovery.snapshots(); });
        typeAt(editor, &main, editor->document()->characterCount() / 2, 5);
        const double nextMs = timeMs([&] { main.flushRecovery(); });
        recovery.snapshots();
        const double rtfMs = timeMs([&] { (void)rtf::write(*editor->document(), editor->Font()); });
        std::printf(
            "rich text, %lld lines: the snapshot held the window %.0f ms (the next: %.0f ms), then "
            "was written in the background in %.0f ms more (its RTF alone, as the window wrote "
            "it before: %.0f ms)\n",
            static_cast<long long>(lines.size()), heldMs, nextMs, writtenMs, rtfMs);
        editor->FillFromFile(path, 1);  // the plain sample again, for what follows
        form->MarkSaved();
        form->TextChange = QStringLiteral("なし");
        settle();
    }
    main.setRecovery(nullptr);

    // Word wrap on: every paragraph's rows are counted once for the line count (the view lays
    // out only what it shows), then a key press in the middle.
    const double wrapMs = timeMs([&] {
        form->RightTurn = QStringLiteral("0");
        settle();
        editor->LineFromPosition(editor->TextLength());
    });
    std::printf("word wrap on: the rows of every paragraph counted in %.0f ms\n", wrapMs);
    print("editor, wrapping", "middle",
          typeAt(editor, &main, positionAt(editor->document(), 0.52), kPresses));
    form->TextChange = QStringLiteral("なし");

    // Word wrap on in one long line, a minified script of 2 MB: its rows run on across the
    // pieces the editor holds it in, as in one block. Its rows counted, then keys at its top,
    // middle and end; beside it a bare QPlainTextEdit holding it in one block (fewer keys: each
    // lays the whole line out again).
    const QString script = minifiedScript();
    {
        QPlainTextEdit bare;
        bare.resize(1000, 700);
        bare.show();
        const double shownMs = timeMs([&] {
            bare.setPlainText(script);
            settle();
        });
        std::printf("bare QPlainTextEdit, a 2 MB line wrapped: shown in %.0f ms\n", shownMs);
        for (const Where& where : kPlaces) {
            print("bare, 2 MB line wrapped", where.name,
                  typeAt(&bare, &bare, int(where.share * (script.size() - 1)), 5));
        }
    }
    const QString scriptPath = files.filePath("script.js");
    if (!writeUtf8(scriptPath, script)) {
        return 1;
    }
    const double lineMs = timeMs([&] {
        editor->FillFromFile(scriptPath, 1);
        settle();
        editor->LineFromPosition(editor->TextLength());
    });
    std::printf("editor, a 2 MB line wrapped: read and its rows counted in %.0f ms (%d rows)\n",
                lineMs, editor->LineFromPosition(editor->TextLength()) + 1);
    for (const Where& where : kPlaces) {
        const int at = editor->toQtPosition(int(where.share * editor->TextLength()));
        print("editor, 2 MB line wrapped", where.name, typeAt(editor, &main, at, kPresses));
    }
    form->TextChange = QStringLiteral("なし");
    colours(main, form, text, scriptPath, files);
    return 0;
}
