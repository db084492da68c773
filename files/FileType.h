#pragma once

#include <QString>

namespace FileType {

// The open dialog's filter; its whole text is also the list of known types.
extern const QString OpenFilter;
extern const QString SaveFilter;

// The second dot-separated piece of a file title: memo.txt gives "txt", page.old.rtf "old",
// .htaccess "htaccess"; a title without a dot has none (a null string).
QString FileTypePart(const QString& title);

enum class ReadMode { RichText, PlainText, LineByLine };
// Rich text for exactly "rtf" or "doc"; plain text at once for a type that occurs in OpenFilter
// (letter case ignored) and for a title without a dot; otherwise line by line.
ReadMode readMode(const QString& typePart);
// Rich text for exactly "rtf" or "doc", plain text for anything else.
bool writesRichText(const QString& typePart);

// Whether a file of the type is a page, a style sheet or a script (HTML, CSS, JavaScript, PHP,
// Perl, CGI), whose lines are shown numbered; not plain text or rich text.
bool isCode(const QString& typePart);

// The extension of the filter pair at the index ("*.txt" gives ".txt"), or "" for none.
QString filterExtension(const QString& filter, int index);
// The index of the filter entry whose patterns hold the type ("rtf" finds "*.rtf"), else 0.
int filterFor(const QString& filter, const QString& typePart);

}  // namespace FileType
