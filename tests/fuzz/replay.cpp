// Replays a fuzzer's corpus as an ordinary test: every file of the folders given.
#include <QDirIterator>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int*, char***);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    // Runs once, before the first input, as under the fuzzer itself.
    LLVMFuzzerInitialize(&argc, &argv);
    int files = 0;
    for (int i = 1; i < argc; ++i) {
        QDirIterator it(QString::fromLocal8Bit(argv[i]), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (!file.open(QIODevice::ReadOnly)) {
                std::printf("cannot read %s\n", qPrintable(file.fileName()));
                // One unreadable file fails the whole run.
                return 1;
            }
            const QByteArray bytes = file.readAll();
            // A target reports a failure by aborting, so the count below is printed only when each
            // input has passed.
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                   static_cast<size_t>(bytes.size()));
            ++files;
        }
    }
    std::printf("replayed %d inputs\n", files);
    // No input at all is a failure, so an empty or mistyped folder does not pass as success.
    return files > 0 ? 0 : 1;
}
