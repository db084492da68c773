#pragma once

#include <QByteArray>

// How a browser tells a fetched page's encoding from its bytes and its HTTP header.
namespace htmlcharset {

// The encoding a page declares in a <meta charset> or a <meta http-equiv="Content-Type"
// content="…charset=…"> within its first bytes, found as the HTML standard's prescan finds it
// (comments, other tags and their attributes skipped); the label as written, or empty.
QByteArray metaCharset(const QByteArray& bytes);

// The charset parameter of a Content-Type value (or of a meta content attribute), or empty.
QByteArray contentTypeCharset(const QByteArray& value);

// The codec that a label stands for, as browsers map labels (ISO-8859-1 and US-ASCII are
// windows-1252, every Shift_JIS label is the Microsoft code page); empty when unknown.
QByteArray codecOf(const QByteArray& label);

// Whether the codec is one of the Japanese multibyte encodings.
bool isJapanese(const QByteArray& codec);
}  // namespace htmlcharset
