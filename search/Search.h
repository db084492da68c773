#pragma once

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringView>

// Finding in the document's text. Positions are 1-based, as the find and replace windows count
// them; 0 means not found. A line break is two characters ("\r\n"), as in the document's Text.
namespace search {

// 0: letter case significant; 1: letter case ignored, for every script that has it (Latin,
// Greek, Cyrillic, and the full-width Latin letters of Japanese text).
enum CompareMode : int { Exact = 0, IgnoreCase = 1 };

// The first occurrence of what that begins at or after start; 0 when there is none or start is
// beyond the end of the text.
int findDown(QStringView text, QStringView what, int start, int compareMode);

// Upward from a selection (selStart 0-based, selLength): the occurrence with the greatest start
// whose last character lies at or before E = selStart + selLength - 1 (E = 1 for a bare caret at
// the very beginning).
int findUp(QStringView text, QStringView what, int selStart, int selLength, int compareMode);

// Every occurrence replaced, scanning from the left; the scan goes on behind each replaced
// occurrence, so occurrences do not overlap. The 1-based starts of the occurrences, in order,
// are appended to starts when given.
QString replaceAll(QStringView text, QStringView what, QStringView with, int compareMode,
                   QList<int>* starts = nullptr);

// Regular expressions, as QRegularExpression (PCRE) reads them: letter case by compareMode, ^ and
// $ at the start and end of every line, a line break ("\r\n") being no character of a line.
QRegularExpression expression(const QString& pattern, int compareMode);
// What is wrong with the expression, with where (1-based); empty when it compiles.
QString expressionError(const QRegularExpression& expression);

struct Match {
    int start = 0;  // 1-based; 0 when there is none
    int length = 0;
};
// As the plain ones above, for an expression; a match of no characters is not found.
Match findDown(QStringView text, const QRegularExpression& expression, int start);
Match findUp(QStringView text, const QRegularExpression& expression, int selStart, int selLength);

// What a match is replaced with: \1 to \9, $1 to $99 and ${n} its groups, $0, \0 and $& the
// whole match; \n a line break ("\r\n"), \t a tab, \\ and $$ a backslash and a dollar sign.
QString expand(QStringView with, const QRegularExpressionMatch& match);

struct Replacement {
    int start;  // 0-based
    int length;
    QString with;
};
// Every match replaced, scanning from the left (a match of no characters too, once at each
// place: "^" inserts at every line's start); the replacements are appended when asked for.
QString replaceAll(QStringView text, const QRegularExpression& expression, QStringView with,
                   QList<Replacement>* replaced = nullptr);

// The 0-based starts and lengths of the occurrences that overlap from..to, of the expression or
// (without one) of the plain string; at most limit of them.
QList<std::pair<int, int>> occurrences(QStringView text, QStringView what,
                                       const QRegularExpression* expression, int compareMode,
                                       qsizetype from, qsizetype to, int limit);

}  // namespace search
