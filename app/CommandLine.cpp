#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace commandline {
namespace {
const QStringList kHelpNames{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")};
const QStringList kVersionNames{QStringLiteral("v"), QStringLiteral("version")};

// Whether an option of QGuiApplication's or QApplication's (their X11 ones included) is among
// the options: the application takes it out of the command line before it is read.
bool hasQtOption(const QStringList& args) {
    static const QStringList qt{"platform",
                                "platformpluginpath",
                                "platformtheme",
                                "plugin",
                                "qwindowgeometry",
                                "qwindowicon",
                                "qwindowtitle",
                                "reverse",
                                "session",
                                "display",
                                "geometry",
                                "style",
                                "stylesheet",
                                "widgetcount",
                                "nograb",
                                "dograb",
                                "sync",
                                "name",
                                "title",
                                "visual",
                                "ncols",
                                "cmap",
                                "fn",
                                "font",
                                "bg",
                                "background",
                                "fg",
                                "foreground",
                                "btn",
                                "button",
                                "im",
                                "inputstyle",
                                "testability",
                                "qmljsdebugger",
                                "qdevicepixelratio"};
    for (const QString& arg : args.mid(1)) {
        if (arg == QLatin1String("--")) {
            break;
        }
        const QString name = arg.section(u'=', 0, 0).remove(QRegularExpression("^-+"));
        if (arg.startsWith(u'-') && qt.contains(name)) {
            return true;
        }
    }
    return false;
}
}  // namespace

Parsed parse(const QStringList& args) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("テキスト、リッチテキスト、Web ページとスクリプトのためのタブ式エディタ。"));
    const QCommandLineOption help(kHelpNames, QStringLiteral("この使い方を表示して終わります。"));
    const QCommandLineOption version(kVersionNames,
                                     QStringLiteral("バージョンを表示して終わります。"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("ファイル"),
        QStringLiteral("開くファイル。前に +N と書くと N 行目から開きます。名前が - で始まる"
                       "ファイルは -- の後に書きます。"),
        QStringLiteral("[--] [ファイル...]"));
    Parsed parsed;
    if (!parser.parse(args)) {
        parsed.action = Parsed::Action::Error;
        const QString program = args.value(0, QStringLiteral("zephalt"));
        parsed.text = QStringLiteral("%1: %2\n%3 --help で使い方を表示します。\n")
                          .arg(QFileInfo(program).fileName(), parser.errorText(), program);
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.action = Parsed::Action::Help;
        parsed.text = parser.helpText();
    } else if (parser.isSet(version)) {
        parsed.action = Parsed::Action::Version;
        parsed.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion());
    } else {
        // The positional arguments in the order given; one before "--" that is "+" and digits
        // is the line of the file that follows it.
        const QStringList positional = parser.positionalArguments();
        qsizetype next = 0;
        bool afterDashes = false;
        int line = 0;
        for (const QString& arg : args.mid(1)) {
            if (!afterDashes && arg == QLatin1String("--")) {
                afterDashes = true;
                continue;
            }
            if (next >= positional.size() || arg != positional[next]) {
                continue;  // an option
            }
            ++next;
            bool number = false;
            const int given = arg.size() > 1 && arg.startsWith(u'+') && arg[1].isDigit()
                                  ? arg.mid(1).toInt(&number)
                                  : 0;
            if (!afterDashes && number) {
                line = std::max(given, 1);
                continue;
            }
            parsed.files << arg;
            parsed.lines << line;
            line = 0;
        }
    }
    return parsed;
}

bool asksOnlyForText(const QStringList& args) {
    // Only the options as they are spelt alone: Qt's own options ("-reverse", "-stylesheet")
    // are taken out of the command line by the application, which needs a display.
    if (hasQtOption(args)) {
        return false;
    }
    for (const QString& arg : args.mid(1)) {
        if (arg == QLatin1String("--")) {
            return false;
        }
        const QStringView name = QStringView(arg).mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        if (arg.startsWith(u'-') && (arg.size() == 2) != arg.startsWith(QLatin1String("--")) &&
            (kHelpNames.contains(name) || kVersionNames.contains(name))) {
            return true;
        }
    }
    return false;
}

bool isErrorOfOurs(const QStringList& args) {
    return !hasQtOption(args) && parse(args).action == Parsed::Action::Error;
}

}  // namespace commandline
