// Find next and find previous in 50 MB, wherever the match is, and replace all of a frequent word
// in 10 MB including the document update, beside QString::replace on the same text.
#include <QApplication>

#include "BenchUtil.h"
#include "document/RichTextControl.h"
#include "search/Search.h"

namespace {
// Whole lines only, so the result is chars long at most: a line has 52 UTF-16 units, and 5 << 20
// gives 100824 lines, each with one "the".
QString sample(qsizetype chars) {
    const QString line =
        QStringLiteral("Zephalt エディタの性能測定用の行です。 the quick brown fox jumps.\r\n");
    return line.repeated(chars / line.size());
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    {
        RichTextControl control;
        // Each marker occurs once, at opposite ends, so a search from the other end has to cross
        // all the filler.
        control.SetText(QStringLiteral("始まりの目印") + sample(25 << 20) +
                        QStringLiteral("終わりの目印"));  // 50 MB of UTF-16
        Figures first, down, up;
        // Timed on its own before the loop, so that making the folded copy does not count in the
        // first press.
        first.ms.push_back(timeMs([&] { (void)control.CachedFoldedText(); }));
        for (int i = 0; i < 10; ++i) {
            control.SetSelStart(0);
            down.ms.push_back(timeMs([&] {
                // Search positions count from 1 and selections from 0: hence the + 1 here and the
                // at - 1 below.
                const int at = search::findDown(control.CachedFoldedText(), u"終わりの目印",
                                                control.SelStart() + control.SelLength() + 1, 0);
                control.SetSelStart(at - 1);
                // 6 is the length of the end marker.
                control.SetSelLength(6);
            }));
            control.SetSelStart(control.TextLength());
            up.ms.push_back(timeMs([&] {
                const int at = search::findUp(control.CachedFoldedText(), u"始まりの目印",
                                              control.SelStart(), control.SelLength(), 0);
                control.SetSelStart(at - 1);
            }));
        }
        std::printf(
            "find in 50 MB, case ignored: the text and its folded copy, made when the "
            "window opens, %.0f ms; then per press: down to the far end %.1f ms, up to "
            "the far start %.1f ms\n",
            first.median(), down.median(), up.median());
    }
    {
        // KB << 9 turns kilobytes into UTF-16 units, 512 to each: 1024 gives 524288 units, or 1
        // MB. Unset, zero or not a number falls back to the default.
        const QString text =
            sample(qEnvironmentVariableIntValue("ZEPHALT_BENCH_REPLACE_KB") > 0
                       ? qEnvironmentVariableIntValue("ZEPHALT_BENCH_REPLACE_KB") << 9
                       : 5 << 20);  // 10 MB of UTF-16
        // The copy shares its data with text until replace() detaches it inside the timing; text
        // stays whole for the control.
        QString copy = text;
        const double qt = timeMs([&] { copy.replace(QStringLiteral("the"), QStringLiteral("a")); });
        RichTextControl control;
        control.SetText(text);
        int count = 0;
        const double ours = timeMs([&] {
            QList<int> starts;
            // The returned string is dropped: only the match starts are used, shifted to count
            // from 0, to update the document.
            search::replaceAll(control.CachedText(), u"the", u"a", 0, &starts);
            for (int& s : starts) {
                --s;
            }
            count = static_cast<int>(starts.size());
            control.ReplaceRanges(starts, 3, QStringLiteral("a"));
        });
        std::printf(
            "replace all of a frequent word (%d times) in 10 MB: QString::replace %.0f ms, "
            "replace all with the document update %.0f ms\n",
            count, qt, ours);
    }
    return 0;
}
