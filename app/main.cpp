#include <QApplication>
#include <QSessionManager>
#include <QTimer>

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
void scheduleScreenshot(Main& main) {
    const QString path = qEnvironmentVariable("ZEPHALT_SCREENSHOT");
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
}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zephalt Editor"));
    QApplication::setApplicationVersion(QStringLiteral("2.1"));
    QFont uiFont = QApplication::font();
    uiFont.setFamilies(QStringList{uiFont.family()} + fonts::withFallback(fonts::kDefaultName));
    QApplication::setFont(uiFont);
    installJapaneseQtTexts();

    QtPrompter prompter;
    SystemClock clock;
    Recovery recovery;
    // In-place saves keep the old bytes beside the unsaved work until the new ones are on disk.
    fileio::setInPlaceJournal(Recovery::defaultRoot() + QStringLiteral("/in-place"));
    Main main(prompter, clock);
    main.setRecovery(&recovery);
    main.show();
    // Files named on the command line (the desktop's "Open with") open after the first untitled
    // document, as the open command would open them; then the unsaved work of a run that did
    // not end normally is offered back.
    // Their names as the system has them: one that is not UTF-8 still reaches its file. (Qt has
    // taken its own options out of argv.)
    QStringList files;
    for (int i = 1; i < argc; ++i) {
        files << fileio::decodeName(QByteArray(argv[i]));
    }
    for (const QString& path : files) {
        FileControl::OpenPath(main, path);
    }
    FileControl::RecoverInterruptedSaves(main);
    FileControl::RestoreRecovered(main, recovery);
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
