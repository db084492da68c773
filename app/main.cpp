#include <QApplication>
#include <QLoggingCategory>
#include <QSessionManager>
#include <QTimer>

#include <cstdio>

#include "app/CommandLine.h"
#include "document/Recovery.h"
#include "files/FileControl.h"
#include "files/encoding/FileIO.h"
#include "platform/Clock.h"
#include "platform/EndSignals.h"
#include "platform/Fonts.h"
#include "platform/QtPrompter.h"
#include "platform/Translations.h"
#include "shell/Main.h"

namespace {
// Under a display nobody watches (run.sh without a desktop), ZEPHALT_SCREENSHOT names a PNG file:
// the main window is saved there once it is shown, and the program ends.
QString screenshotPath() {
    return qEnvironmentVariable("ZEPHALT_SCREENSHOT");
}

void scheduleScreenshot(Main& main) {
    const QString path = screenshotPath();
    if (path.isEmpty()) {
        return;
    }
    QTimer::singleShot(1500, &main, [&main, path] {
        const bool saved = main.grab().save(path);
        QApplication::exit(saved ? 0 : 1);
    });
}
// ZEPHALT_EXIT_WHEN_SHOWN=1 ends the program as soon as the window with its first document has
// been shown and painted: the start-up benchmark times whole runs.
void scheduleExitWhenShown() {
    if (qEnvironmentVariableIntValue("ZEPHALT_EXIT_WHEN_SHOWN") == 1) {
        QTimer::singleShot(0, qApp, &QApplication::quit);
    }
}
// The unsaved work of an earlier run, offered back; where nobody can answer (a screenshot
// run), it stays where it is for the next start that can ask.
void offerRecovered(Main& main, Recovery& recovery) {
    if (screenshotPath().isEmpty()) {
        FileControl::RestoreRecovered(main, recovery);
        return;
    }
    const qsizetype kept = recovery.takeOrphans().size();
    if (kept > 0) {
        std::fprintf(stderr,
                     "zephalt: %lld unsaved document(s) of an earlier run kept in %s; the next "
                     "start with a display offers them back.\n",
                     static_cast<long long>(kept), qPrintable(Recovery::defaultRoot()));
    }
}

// The browser engine of the preview, loaded at the first preview from a library of its own,
// advises sharing the application's OpenGL contexts from its start. The preview works without,
// and sharing would cost every run a context of its own (55 MB and 70 ms at start under Mesa):
// that one advice is not printed. Every other message goes where it went.
QtMessageHandler nextHandler = nullptr;

void dropEngineAdvice(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))) {
        return;
    }
    nextHandler(type, context, message);
}

void keepEngineQuiet() {
    nextHandler = qInstallMessageHandler(dropEngineAdvice);
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
}

// The program's arguments as the system has them: a name that is not UTF-8 still reaches its
// file.
QStringList arguments(int argc, char** argv) {
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args << fileio::decodeName(QByteArray(argv[i]));
    }
    return args;
}

void setNames() {
    QCoreApplication::setApplicationName(QStringLiteral("Zephalt Editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.1"));
}

// Prints what the command line asked for, or why it cannot be followed; the exit status.
int answer(const commandline::Parsed& parsed) {
    const bool error = parsed.action == commandline::Parsed::Action::Error;
    std::fputs(parsed.text.toLocal8Bit().constData(), error ? stderr : stdout);
    return error ? 2 : 0;
}
}  // namespace

int main(int argc, char** argv) {
    // Help, the version and a mistake in the command line need no display.
    if (commandline::asksOnlyForText(arguments(argc, argv)) ||
        commandline::isErrorOfOurs(arguments(argc, argv))) {
        QCoreApplication core(argc, argv);
        setNames();
        installJapaneseQtTexts();
        return answer(commandline::parse(arguments(argc, argv)));
    }
    // The browser engine prints neither its advice nor its set-up at the first preview.
    keepEngineQuiet();
    QApplication app(argc, argv);
    setNames();
    QFont uiFont = QApplication::font();
    uiFont.setFamilies(QStringList{uiFont.family()} + fonts::withFallback(fonts::kDefaultName));
    QApplication::setFont(uiFont);
    installJapaneseQtTexts();
    // Qt has taken its own options out of argv.
    const commandline::Parsed parsed = commandline::parse(arguments(argc, argv));
    if (parsed.action != commandline::Parsed::Action::Run) {
        return answer(parsed);
    }

    QtPrompter prompter;
    SystemClock clock;
    Recovery recovery;
    // In-place saves keep the old bytes beside the unsaved work until the new ones are on disk.
    fileio::setInPlaceJournal(Recovery::defaultRoot() + QStringLiteral("/in-place"));
    Main main(prompter, clock);
    main.setRecovery(&recovery);
    main.show();
    // The files a run died writing are put back before any file is read. Files named on the
    // command line (the desktop's "Open with") open after the first untitled document, as the
    // open command would open them, each at its line; then the unsaved work of a run that did
    // not end normally is offered back.
    FileControl::RecoverInterruptedSaves(main);
    FileControl::OpenNamed(main, parsed.files, parsed.lines);
    offerRecovered(main, recovery);
    // Asked to end from outside: what is not saved stays in the recovery folder for the next
    // start, and the program ends without asking anything.
    onEndSignals([&main](int) {
        main.flushRecovery();
        QApplication::exit(0);
    });
    // The session manager's save request is answered as the exit command answers: every
    // document with unsaved changes is asked about, and a refusal cancels the logout. Without
    // a chance to ask, the work stays in the recovery folder.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &main,
                     [&main](QSessionManager& manager) {
                         main.flushRecovery();
                         if (manager.allowsInteraction()) {
                             if (!main.close()) {
                                 manager.cancel();
                             }
                             manager.release();
                         }
                     });
    scheduleScreenshot(main);
    scheduleExitWhenShown();
    return app.exec();
}
