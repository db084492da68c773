// A snapshot of unsaved work on any bytes (a damaged or forged file in the recovery folder): the
// reader takes it or refuses it, and what it takes restores and saves to a real file, or fails
// saying why; never an access outside a table, never a save that says nothing, and a plain text
// restored as it was kept.
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "FuzzGui.h"
#include "document/Recovery.h"
#include "document/TextFile.h"
#include "text/Positions.h"
#include "text/TextStore.h"

namespace {
QTemporaryDir* folder = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ensureGuiApplication();
    folder = new QTemporaryDir;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<Recovery::Snapshot> snapshot = Recovery::parse(input);
    if (!snapshot) {
        return 0;
    }
    TextFile file;
    TextStore* built = nullptr;
    const TextFile::Stores stores{[] { return new TextStore; },
                                  [](TextStore*, int) { return true; }};
    const TextFile::Result restored =
        file.restore(snapshot->text, snapshot->rtf, snapshot->format, snapshot->lines,
                     snapshot->origins, stores, &built);
    if (!restored.ok) {
        if (restored.error.isEmpty()) {
            std::fprintf(stderr, "a restore failed without a reason\n");
            std::abort();
        }
        delete built;
        return 0;
    }
    // A plain text goes in as it was kept, every paragraph where it was.
    if (snapshot->rtf.isEmpty() && positions::rawText(*built) != snapshot->text) {
        std::fprintf(stderr, "restored text differs from the snapshot's\n");
        std::abort();
    }
    const TextFile::Result saved =
        file.save(*built, folder->filePath("saved"), snapshot->rtf.isEmpty() ? 1 : 0, nullptr,
                  built->defaultFont());
    if (!saved.ok && saved.error.isEmpty()) {
        std::fprintf(stderr, "a save failed without a reason\n");
        std::abort();
    }
    delete built;
    return 0;
}
