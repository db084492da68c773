// Opening and saving large files. Each scenario runs in child processes of its own (three runs,
// the median time) so that its peak memory is its own:
//   bench_files                 all scenarios, as a table
//   bench_files open|bare PATH  one open, with the editor or with a bare QTextEdit
//   bench_files save|write MB   one save of a document, or one write() of the same bytes
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include "BenchUtil.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "files/FileControl.h"
#include "files/encoding/FileIO.h"
#include "files/rtf/Rtf.h"
#include "platform/Clock.h"
#include "platform/QtPrompter.h"
#include "shell/Main.h"

namespace {
long peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

QString sampleText(qsizetype bytes) {
    const QString line =
        QStringLiteral("Zephalt エディタの性能測定用の行です。 The quick brown fox jumps.\n");
    const qsizetype lineBytes = line.toUtf8().size();
    return line.repeated(bytes / lineBytes);
}

void idle() {
    QApplication::processEvents();
}

int openOnce(bool editor, const QString& path) {
    QtPrompter prompter;
    SystemClock clock;
    double ms = 0;
    if (editor) {
        Main main(prompter, clock);
        main.show();
        idle();
        ms = timeMs([&] {
            FileControl::OpenPath(main, path);
            idle();
        });
        std::printf("%.0f %ld\n", ms, peakMegabytes());
        return 0;
    }
    QTextEdit edit;
    edit.show();
    idle();
    ms = timeMs([&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        const QByteArray codec = path.contains("sjis") ? "Shift_JIS" : "UTF-8";
        QStringDecoder decoder(codec.constData());
        edit.setPlainText(decoder.decode(bytes));
        idle();
    });
    std::printf("%.0f %ld\n", ms, peakMegabytes());
    return 0;
}

// An RTF file of one paragraph with this many formatting runs, and as many fonts.
QByteArray manyRuns(int runs) {
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg932{\\fonttbl";
    for (int i = 0; i < runs; ++i) {
        rtf += "{\\f" + QByteArray::number(i) + "\\fnil Font" + QByteArray::number(i) + ";}";
    }
    rtf += "}\\pard ";
    for (int i = 0; i < runs; ++i) {
        rtf += (i % 2 ? "{\\b x}" : "{\\i\\f" + QByteArray::number(i) + " y}");
    }
    return rtf + "\\par}";
}

int saveOnce(bool editor, int megabytes, const QString& dir) {
    const QString text = sampleText(qsizetype(megabytes) << 20);
    const QString path = dir + "/saved.txt";
    double ms = 0;
    if (editor) {
        RichTextControl control;
        control.SetText(text);
        ms = timeMs([&] { control.SaveFile(path, 1); });
    } else if (qEnvironmentVariableIsSet("ZEPHALT_BENCH_ATOMIC")) {
        const QByteArray bytes = text.toUtf8();
        QString error;
        ms = timeMs([&] { fileio::writeFile(path, bytes, &error); });
    } else {
        const QByteArray bytes = text.toUtf8();
        ms = timeMs([&] {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        });
    }
    std::printf("%.0f %ld\n", ms, peakMegabytes());
    return 0;
}

// Runs one scenario in a child, three times; the median time and the largest peak memory.
std::pair<double, long> child(const QStringList& args) {
    Figures times;
    long peak = 0;
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForFinished(600000);
        const QStringList fields = QString::fromLatin1(p.readAllStandardOutput()).split(' ');
        times.ms.push_back(fields.value(0).toDouble());
        peak = std::max(peak, fields.value(1).trimmed().toLong());
    }
    return {times.median(), peak};
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "phases") {
        QtPrompter prompter;
        SystemClock clock;
        Main main(prompter, clock);
        main.show();
        idle();
        TextForm* form = main.createDocumentWindow();
        const double fill = timeMs([&] { form->TextErea->FillFromFile(args[1], 1); });
        const double show = timeMs([&] {
            main.showDocument(form);
            idle();
        });
        const double text = timeMs([&] { form->textShen = form->TextErea->Text(); });
        std::printf("fill %.0f ms, show %.0f ms, textShen %.0f ms\n", fill, show, text);
        return 0;
    }
    if (args.size() == 2 && args[0] == "rtfphases") {
        const QByteArray rtf = manyRuns(args[1].toInt());
        QTextDocument detached;
        QString error;
        const double read = timeMs([&] { rtf::read(rtf, &detached, &error); });
        std::printf("rtf::read into a detached document %.0f ms\n", read);
        return 0;
    }
    if (args.size() == 2 && (args[0] == "open" || args[0] == "bare")) {
        return openOnce(args[0] == "open", args[1]);
    }
    if (args.size() == 3 && (args[0] == "save" || args[0] == "write")) {
        return saveOnce(args[0] == "save", args[1].toInt(), args[2]);
    }
    QTemporaryDir dir;
    struct Sample {
        const char* name;
        int megabytes;
        QByteArray codec;
    };
    for (const Sample& s : {Sample{"utf8-10", 10, "UTF-8"}, Sample{"utf8-50", 50, "UTF-8"},
                            Sample{"sjis-10", 10, "Shift_JIS"}}) {
        const QString path = dir.filePath(QString::fromLatin1(s.name) + ".txt");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QStringEncoder encoder(s.codec.constData());
        file.write(encoder.encode(sampleText(qsizetype(s.megabytes) << 20)));
        file.close();
        const auto bare = child({"bare", path});
        const auto open = child({"open", path});
        std::printf(
            "open %-8s: bare setPlainText %6.0f ms %5ld MB | editor %6.0f ms %5ld MB | +%.0f%%\n",
            s.name, bare.first, bare.second, open.first, open.second,
            100.0 * (open.first - bare.first) / bare.first);
    }
    const auto write = child({"write", "50", dir.path()});
    const auto save = child({"save", "50", dir.path()});
    qputenv("ZEPHALT_BENCH_ATOMIC", "1");
    const auto atomic = child({"write", "50", dir.path()});
    std::printf(
        "save 50 MB : one write() %6.0f ms | the same bytes through QSaveFile, "
        "checked, with its fsync %6.0f ms | editor save %6.0f ms | ratio %.2f\n",
        write.first, atomic.first, save.first, save.first / write.first);
    return 0;
}
