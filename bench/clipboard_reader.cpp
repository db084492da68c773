// Another program reading the clipboard, as a user's paste elsewhere does: prints how many
// characters of text it found and how long the owner took to hand them over.
//   clipboard_reader
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>
#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    QElapsedTimer timer;
    timer.start();
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QString text = data ? data->text() : QString();
    std::printf("characters %lld read %lld\n", static_cast<long long>(text.size()),
                static_cast<long long>(timer.elapsed()));
    return 0;
}
