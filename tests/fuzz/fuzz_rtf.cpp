// The RTF reader on any bytes: it must end, cleanly, and what it reads the writer must write in a
// form it reads back to the same text.
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzGui.h"
#include "files/rtf/Rtf.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QTextDocument document;
    QString error;
    if (!rtf::read(input, &document, &error)) {
        if (error.isEmpty()) {
            std::abort();
        }
        return 0;
    }
    QTextDocument again;
    if (!rtf::read(rtf::write(document), &again, &error)) {
        std::abort();
    }
    QString original = document.toPlainText();
    // Control characters have no place in RTF text; the writer leaves them out.
    original.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\n'; });
    if (again.toPlainText() != original) {
        std::fprintf(stderr, "read back differs:\n[%s]\n[%s]\n", qPrintable(original),
                     qPrintable(again.toPlainText()));
        std::abort();
    }
    return 0;
}
