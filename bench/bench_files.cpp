// Opening and saving large files. Each scenario runs in child processes of its own (three runs,
// the median time) so that its peak memory is its own:
//   bench_files                 all scenarios, as a table
//   bench_files open|bare|plain PATH  one open to idle, with the editor or with a bare
//                                     QTextEdit or QPlainTextEdit (the floors); the window
//                                     benchmark (window_bench.sh) compares with other editors
//   bench_files save|savefile|write MB   one save of a document, or the same bytes through
//                                        QSaveFile or one write()
//   bench_files rtfphases RUNS           the RTF reader alone on RUNS formatting runs
//   bench_files phases PATH              the steps of a plain open, with their peak memory
//   bench_files savephases MB            the steps of a plain save: the text copied out, the
//                                        walk over the blocks, the encoding
//   bench_files sample MB CODEC PATH [oneline]  writes a sample file of Japanese lines (or one
//                                        line of them)
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QThread>

#include "BenchUtil.h"
#include "SilentPrompter.h"
#include "document/ParagraphLayout.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "files/FileControl.h"
#include "files/encoding/FileIO.h"
#include "files/encoding/PlainDocument.h"
#include "files/encoding/TextEncoding.h"
#include "files/rtf/Rtf.h"
#include "platform/Clock.h"
#include "shell/Main.h"
#include "text/TextStore.h"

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

// Lines of 20 to 70 varied Japanese characters and a number, about this many bytes of them in
// UTF-8 (or, wide, in a two-byte codec).
QString japaneseLines(qsizetype bytes, bool wide) {
    const QString letters = QStringLiteral(
        "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよらりるれ"
        "ろわをん漢字日本語文章編集速度測定");
    QString text;
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const qsizetype perChar = wide ? 2 : 3;
    for (int line = 0; text.size() * perChar < bytes; ++line) {
        const int length = 20 + int(next() % 51);
        for (int i = 0; i < length; ++i) {
            text += letters.at(int(next() % letters.size()));
        }
        text += QStringLiteral(" line %1\n").arg(line);
    }
    return text;
}

void idle() {
    QApplication::processEvents();
}

// Runs the events until a fifth of a second passes without work (layout steps, painting);
// returns the milliseconds from start to the end of the last work.
double untilIdle(const QElapsedTimer& start) {
    double lastWork = start.nsecsElapsed() / 1e6;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 200) {
        QElapsedTimer step;
        step.start();
        QApplication::processEvents(QEventLoop::AllEvents);
        if (step.nsecsElapsed() > 1000000) {
            lastWork = start.nsecsElapsed() / 1e6;
            quiet.restart();
        } else {
            QThread::msleep(1);
        }
    }
    return lastWork;
}

// One open, in a shown window, to the end of its layout and painting: the editor's, or a bare
// QTextEdit's or QPlainTextEdit's setPlainText of the decoded file.
int openOnce(const QString& how, const QString& path) {
    SilentPrompter prompter;
    SystemClock clock;
    QElapsedTimer start;
    double ms = 0;
    if (how == "open") {
        Main main(prompter, clock);
        main.show();
        idle();
        start.start();
        FileControl::OpenPath(main, path);
        main.repaint();
        ms = untilIdle(start);
        std::printf("%.0f %ld\n", ms, peakMegabytes());
        return 0;
    }
    QTextEdit rich;
    QPlainTextEdit plain;
    QWidget* edit = how == "bare" ? static_cast<QWidget*>(&rich) : &plain;
    edit->resize(1000, 700);
    edit->show();
    idle();
    start.start();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    const QByteArray codec = path.contains("sjis") ? "Shift_JIS" : "UTF-8";
    QStringDecoder decoder(codec.constData());
    const QString text = decoder.decode(bytes);
    if (how == "bare") {
        rich.setPlainText(text);
    } else {
        plain.setPlainText(text);
    }
    edit->repaint();
    ms = untilIdle(start);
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

// One save of a document of that size: the editor's, or the same bytes through QSaveFile (which
// syncs them to disk on commit), or one write() of them. Prints the time, the peak memory, and
// how much the save itself raised the peak.
int saveOnce(const QString& how, int megabytes, const QString& dir) {
    QString text = sampleText(qsizetype(megabytes) << 20);
    const QString path = dir + "/saved.txt";
    double ms = 0;
    long before = 0;
    if (how == "save" || how == "saveopened") {
        // The text set (as typed or pasted: a block a line) or read from a file (its lines in
        // groups).
        RichTextControl control;
        if (how == "save") {
            control.SetText(text);
        } else {
            const QString opened = dir + "/opened.txt";
            QFile file(opened);
            if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) {
                return 1;
            }
            file.close();
            control.FillFromFile(opened, 1);
        }
        text = QString();
        before = peakMegabytes();
        ms = timeMs([&] { control.SaveFile(path, 1); });
    } else {
        const QByteArray bytes = text.toUtf8();
        text = QString();
        before = peakMegabytes();
        ms = timeMs([&] {
            if (how == "savefile") {
                QSaveFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
                file.commit();
            } else {
                QFile file(path);
                file.open(QIODevice::WriteOnly);
                file.write(bytes);
            }
        });
    }
    std::printf("%.0f %ld %ld\n", ms, peakMegabytes(), peakMegabytes() - before);
    return 0;
}

struct Result {
    double ms;
    long peak;
    long raised;  // by the step timed
};

// Runs one scenario in a child, three times; the median time and the largest peak memory.
Result child(const QStringList& args) {
    Figures times;
    Result result{0, 0, 0};
    for (int run = 0; run < 3; ++run) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), args);
        p.waitForFinished(600000);
        const QStringList fields =
            QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(' ');
        times.ms.push_back(fields.value(0).toDouble());
        result.peak = std::max(result.peak, fields.value(1).toLong());
        result.raised = std::max(result.raised, fields.value(2).toLong());
    }
    result.ms = times.median();
    return result;
}
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 2 && args[0] == "phases") {
        // The steps of a plain open, each timed, with the peak memory after it.
        QByteArray bytes;
        QString error;
        const double read = timeMs([&] { fileio::readAll(args[1], &bytes, &error); });
        const long readPeak = peakMegabytes();
        encoding::Decoded decoded;
        const double decode = timeMs([&] { decoded = encoding::decode(bytes); });
        bytes = QByteArray();
        const long decodePeak = peakMegabytes();
        TextStore document;
        const double fill = timeMs([&] { plaindocument::fill(&document, decoded); });
        const long fillPeak = peakMegabytes();
        std::printf("read %.0f ms (%ld MB), decode %.0f ms (%ld MB), fill %.0f ms (%ld MB)\n", read,
                    readPeak, decode, decodePeak, fill, fillPeak);
        return 0;
    }
    if (args.size() == 2 && args[0] == "savephases") {
        RichTextControl control;
        control.SetText(sampleText(qsizetype(args[1].toInt()) << 20));
        const QTextDocument& document = *control.document();
        QString raw;
        const double copy = timeMs([&] { raw = document.toRawText(); });
        long states = 0;
        const double walk = timeMs([&] {
            for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
                states += block.userState();
            }
        });
        QByteArray bytes;
        const double encode = timeMs([&] { bytes = QStringEncoder("UTF-8").encode(raw); });
        const double save = timeMs([&] {
            plaindocument::write(
                document, control.File().PlainFormat, control.File().PlainSource(),
                [](QByteArrayView) { return true; }, &raw);
        });
        std::printf(
            "toRawText %.0f ms | walk over the blocks %.0f ms | one QStringEncoder pass "
            "%.0f ms | plaindocument::write to nowhere %.0f ms (%ld)\n",
            copy, walk, encode, save, states % 2);
        return 0;
    }
    if ((args.size() == 4 || (args.size() == 5 && args[4] == "oneline")) && args[0] == "sample") {
        // The samples of the window benchmark: MB of Japanese lines in a codec, or all of it on
        // one line (as a minified page or script is), written a piece at a time.
        QFile file(args[3]);
        if (!file.open(QIODevice::WriteOnly)) {
            return 1;
        }
        QStringEncoder encoder(args[2].toLatin1().constData());
        const bool oneLine = args.size() == 5;
        const bool wide = args[2] != "UTF-8";
        for (qsizetype left = qsizetype(args[1].toInt()) << 20; left > 0;) {
            QString piece = japaneseLines(std::min<qsizetype>(left, 64 << 20), wide);
            if (oneLine) {
                piece.replace(u'\n', u' ');
            }
            const QByteArray bytes = encoder.encode(piece);
            if (bytes.isEmpty() || file.write(bytes) != bytes.size()) {
                return 1;
            }
            left -= bytes.size();
        }
        return 0;
    }
    if (args.size() == 2 && args[0] == "rtfphases") {
        const QByteArray rtf = manyRuns(args[1].toInt());
        QTextDocument detached;
        QString error;
        const double read = timeMs([&] { rtf::read(rtf, &detached, &error); });
        std::printf("%.0f %ld 0\n", read, peakMegabytes());
        return 0;
    }
    if (args.size() == 2 && (args[0] == "open" || args[0] == "bare" || args[0] == "plain")) {
        return openOnce(args[0], args[1]);
    }
    if (args.size() == 3 && (args[0] == "save" || args[0] == "saveopened" ||
                             args[0] == "savefile" || args[0] == "write")) {
        return saveOnce(args[0], args[1].toInt(), args[2]);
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
        const Result bare = child({"bare", path});
        const Result plain = child({"plain", path});
        const Result open = child({"open", path});
        std::printf(
            "open %-8s to idle: bare QTextEdit %6.0f ms %5ld MB | bare QPlainTextEdit %6.0f ms "
            "%5ld MB | editor %6.0f ms %5ld MB\n",
            s.name, bare.ms, bare.peak, plain.ms, plain.peak, open.ms, open.peak);
    }
    // One byte that decodes in nothing, in the middle of 30 MB: the same open as without it.
    {
        const QByteArray bytes = sampleText(qsizetype(30) << 20).toUtf8();
        QByteArray damagedBytes = bytes;
        damagedBytes[bytes.size() / 2 - bytes.size() / 2 % 64] = '\xff';
        const QString clean = dir.filePath("utf8-30.txt");
        const QString damaged = dir.filePath("utf8-30-bad.txt");
        for (const auto& [path, data] :
             {std::pair{clean, bytes}, std::pair{damaged, damagedBytes}}) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(data);
        }
        const Result good = child({"open", clean});
        const Result bad = child({"open", damaged});
        std::printf("open 30 MB UTF-8: clean %6.0f ms | with one undecodable byte %6.0f ms\n",
                    good.ms, bad.ms);
    }
    // One paragraph of 100 000 formatting runs over 100 000 fonts.
    {
        const QString path = dir.filePath("runs.rtf");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(manyRuns(100000));
        file.close();
        const Result floor = child({"rtfphases", "100000"});
        const Result open = child({"open", path});
        std::printf(
            "open RTF, 100 000 runs and fonts (%lld KB): the reader alone into a detached "
            "document %6.0f ms | editor %6.0f ms %5ld MB\n",
            static_cast<long long>(QFileInfo(path).size() / 1024), floor.ms, open.ms, open.peak);
    }
    for (int megabytes : {50, 200}) {
        const QString mb = QString::number(megabytes);
        const Result write = child({"write", mb, dir.path()});
        const Result atomic = child({"savefile", mb, dir.path()});
        const Result save = child({"save", mb, dir.path()});
        const Result opened = child({"saveopened", mb, dir.path()});
        std::printf(
            "save %3d MB: one write() %6.0f ms | the same bytes through QSaveFile with its fsync "
            "%6.0f ms | editor save of a text set %6.0f ms (%.2f x QSaveFile), its peak raised "
            "by %ld MB | of a file opened %6.0f ms (%.2f x)\n",
            megabytes, write.ms, atomic.ms, save.ms, save.ms / atomic.ms, save.raised, opened.ms,
            opened.ms / atomic.ms);
    }
    return 0;
}
