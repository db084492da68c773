// Detection and decoding on any bytes, and the save of what was read: a file opened into a text
// document and saved unchanged comes back byte for byte, read at once or line by line (which
// adds a final line break that the save leaves out again).
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzGui.h"
#include "files/encoding/PlainDocument.h"

namespace {
void check(const QByteArray& input, bool lineByLine) {
    encoding::Decoded decoded = encoding::decode(input);
    if (lineByLine) {
        encoding::endWithLineBreak(&decoded);
    }
    QTextDocument document;
    plaindocument::fill(&document, decoded);
    QByteArray saved;
    QString unencodable;
    plaindocument::write(
        document, decoded.format, decoded.lines,
        [&saved](QByteArrayView bytes) {
            saved += bytes;
            return true;
        },
        &unencodable);
    if (!unencodable.isEmpty()) {
        std::fprintf(stderr, "cannot save what was read\n");
        std::abort();
    }
    if (saved != input) {
        std::fprintf(stderr, "saved bytes differ%s:\n%s\n%s\n", lineByLine ? " (line by line)" : "",
                     input.toHex(' ').constData(), saved.toHex(' ').constData());
        std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(input, false);
    check(input, true);
    return 0;
}
