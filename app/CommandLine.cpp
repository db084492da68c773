/*
 * Turns the argument list into a Parsed: an action, with either files and their lines or a text to
 * print. The two yes/no functions run before an application object exists and decide whether one
 * without a display is enough. Both first look for Qt's own options, since while those are still
 * in the list the parser here would reject them as unknown. main parses again for the real result,
 * so nothing is kept between calls. Each function skips the first argument as the program's name.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace commandline {
namespace {
// Shared by the parser's options and by asksOnlyForText, so that both recognise the same
// spellings.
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
        // Drops a value and the leading dashes, so "-style=x" and "--style" both give "style". The
        // test for a dash below keeps a file called "style" from matching.
        const QString name = arg.section(u'=', 0, 0).remove(QRegularExpression("^-+"));
        if (arg.startsWith(u'-') && qt.contains(name)) {
            return true;
        }
    }
    return false;
}
// The columns a terminal gives the text: two for a wide (East Asian) character.
int displayWidth(QStringView text) {
    int width = 0;
    // Whole code points, not UTF-16 units: a character beyond U+FFFF is a surrogate pair and would
    // otherwise be counted twice.
    for (const char32_t c : text.toUcs4()) {
        const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) ||
                          (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                          (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                          (c >= 0xFFE0 && c <= 0xFFE6) || c >= 0x20000;
        width += wide ? 2 : 1;
    }
    return width;
}

// Qt pads the names of the options and arguments by characters: their descriptions, padded by
// the columns their names take, start in one column.
QString alignedByWidth(const QString& help) {
    // A name ends at the first run of two or more spaces, so single spaces inside it stay. Lines
    // indented deeper than two columns don't match and pass through unchanged.
    static const QRegularExpression row(QStringLiteral("^  (\\S.*?)  +(\\S.*)$"));
    QStringList lines = help.split(u'\n');
    int column = 0;
    for (const QString& line : lines) {
        if (const auto m = row.match(line); m.hasMatch()) {
            column = std::max(column, displayWidth(m.capturedView(1)));
        }
    }
    for (QString& line : lines) {
        if (const auto m = row.match(line); m.hasMatch()) {
            const QString name = m.captured(1);
            // The first pass found the widest name, so the padding is never less than two. With a
            // widest name of 14 columns, "ファイル" (8 columns) gets 14 - 8 + 2 = 8 spaces.
            line = QStringLiteral("  ") + name + QString(column - displayWidth(name) + 2, u' ') +
                   m.captured(2);
        }
    }
    return lines.join(u'\n');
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
    // Reports a bad option through its return value, where process() would print and exit by
    // itself.
    if (!parser.parse(args)) {
        parsed.action = Parsed::Action::Error;
        const QString program = args.value(0, QStringLiteral("zephalt"));
        parsed.text = QStringLiteral("%1: %2\n%3 --help で使い方を表示します。\n")
                          .arg(QFileInfo(program).fileName(), parser.errorText(), program);
        return parsed;
    }
    // Help is tested first, so it wins when both options are given.
    if (parser.isSet(help)) {
        parsed.action = Parsed::Action::Help;
        parsed.text = alignedByWidth(parser.helpText());
    } else if (parser.isSet(version)) {
        parsed.action = Parsed::Action::Version;
        parsed.text = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                    QCoreApplication::applicationVersion());
    } else {
        // The positional arguments in the order given; one before "--" that is "+" and digits
        // is the line of the file that follows it.
        const QStringList positional = parser.positionalArguments();
        // Walks the raw arguments beside the positional list, because that list no longer shows
        // where "--" stood, and "+N" changes its meaning there.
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
            // A lone "+", "+12abc" or a number too large for int leaves number false, and the
            // argument is then taken as a file name.
            const int given = arg.size() > 1 && arg.startsWith(u'+') && arg[1].isDigit()
                                  ? arg.mid(1).toInt(&number)
                                  : 0;
            if (!afterDashes && number) {
                // "+0" becomes 1, as 0 stands for no line given. Of several in a row the last
                // counts, and one with no file after it is dropped.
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
        // Accepts one dash with one character, or two dashes with a name: "-h" and "--help" pass,
        // "-help" doesn't. One match is enough whatever else is given; parse may still return
        // Error for another argument.
        if (arg.startsWith(u'-') && (arg.size() == 2) != arg.startsWith(QLatin1String("--")) &&
            (kHelpNames.contains(name) || kVersionNames.contains(name))) {
            return true;
        }
    }
    return false;
}

bool isErrorOfOurs(const QStringList& args) {
    // The order matters: with a Qt option present, parse would report an error that disappears
    // once the application has removed that option.
    return !hasQtOption(args) && parse(args).action == Parsed::Action::Error;
}

}  // namespace commandline
