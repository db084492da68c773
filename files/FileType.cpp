/*
 * Sorts files by one dot-separated part of their title and translates between that part and the
 * dialogs' filter strings. FileTypePart cuts the part out; how to read, whether to write rich text
 * and whether the lines are code are all decided from it. Both filters are label|patterns pairs,
 * so after a split on the bar the patterns stand at the odd positions, which filterExtension and
 * filterFor rely on.
 */
#include "files/FileType.h"

#include "syntax/Syntax.h"

#include <QStringList>

namespace FileType {

const QString OpenFilter = QStringLiteral(
    "対応ドキュメント|*.txt;*.rtf;*.doc;*.htm;*.html;*.pl;*.cgi;*.dat;*.log;*.php|"
    "テキストドキュメント(*.txt)|*.txt|リッチテキストドキュメント(*.rtf)|*.rtf|"
    "ワードパッド ドキュメント(*.doc)|*.doc|HTMLドキュメント(*.htm *.html)|*.htm;*.html|"
    "PHPスクリプト(*.php)|*.php|Perlスクリプト(*.pl)|*.pl|CGIスクリプト(*.cgi)|*.cgi|"
    "データファイル(*.dat)|*.dat|ログファイル(*.log)|*.log|すべてのファイル(*.*)|*.*|");

const QString SaveFilter = QStringLiteral(
    "テキストドキュメント(*.txt)|*.txt|リッチテキストドキュメント(*.rtf)|*.rtf|"
    "ワードパッド ドキュメント(*.doc)|*.doc|HTMLドキュメント(*.htm *.html)|*.htm;*.html|"
    "PHPスクリプト(*.php)|*.php|Perlスクリプト(*.pl)|*.pl|CGIスクリプト(*.cgi)|*.cgi|"
    "データファイル(*.dat)|*.dat|ログファイル(*.log)|*.log|");

QString FileTypePart(const QString& title) {
    const qsizetype first = title.indexOf(u'.');
    if (first < 0) {
        return QString();
    }
    const qsizetype second = title.indexOf(u'.', first + 1);
    // For page.old.rtf the dots are at 4 and 8, so this takes 3 characters from 5; with no second
    // dot, -1 takes the rest.
    const QString part = title.mid(first + 1, second < 0 ? -1 : second - first - 1);
    // Present but empty ("memo." or "a..b") is still a part: an empty string, not a null one.
    return part.isNull() ? QStringLiteral("") : part;
}

bool writesRichText(const QString& typePart) {
    return typePart == QStringLiteral("rtf") || typePart == QStringLiteral("doc");
}

ReadMode readMode(const QString& typePart) {
    if (typePart.isNull()) {
        // No dot at all (README, Makefile, LICENSE): plain text, read at once.
        return ReadMode::PlainText;
    }
    // Must come before the filter test: "rtf" and "doc" occur in OpenFilter too and would be read
    // as plain text.
    if (writesRichText(typePart)) {
        return ReadMode::RichText;
    }
    if (OpenFilter.contains(typePart, Qt::CaseInsensitive)) {
        return ReadMode::PlainText;
    }
    return ReadMode::LineByLine;
}

QString filterExtension(const QString& filter, int index) {
    const QStringList parts = filter.split(u'|');
    // Index 3 of SaveFilter reads part 7, "*.htm;*.html", and ends as ".htm"; value() gives an
    // empty string for an index out of range, which fails the prefix test below.
    const QString patterns = parts.value(index * 2 + 1);
    const QString first = patterns.section(u';', 0, 0);
    if (!first.startsWith(QStringLiteral("*.")) || first == QStringLiteral("*.*")) {
        return QString();
    }
    return first.mid(1);
}

int filterFor(const QString& filter, const QString& typePart) {
    const QStringList parts = filter.split(u'|');
    for (qsizetype i = 1; i < parts.size(); i += 2) {
        const QStringList patterns = parts[i].split(u';');
        // Whole patterns are compared, so "rtf" matches part 3 of SaveFilter and gives 3 / 2 = 1.
        if (!typePart.isEmpty() &&
            patterns.contains(QStringLiteral("*.") + typePart, Qt::CaseInsensitive)) {
            return int(i / 2);
        }
    }
    return 0;
}

bool isCode(const QString& typePart) {
    // The types that have a language's colours, by the type alone.
    return !typePart.isEmpty() && syntax::languageOf(typePart, {}) != syntax::Language::None;
}

}  // namespace FileType
