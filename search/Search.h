#pragma once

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

}  // namespace search
