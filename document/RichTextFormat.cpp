/*
 * Reads character attributes of the selection, writes them, and tells whether the document's text
 * carries any. The getters hand uniform() a function that picks one property from a format, and an
 * empty optional means the selection mixes values. The setters put one property in a blank format
 * and merge it, so a run keeps its other attributes. The last two functions ignore the selection
 * and walk the whole document.
 */
#include "document/RichTextControl.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "platform/Fonts.h"

// The character formats of the selection, read and set.

template <typename T, typename Get>
std::optional<T> RichTextControl::uniform(Get get) const {
    // Qt keeps a run of equally formatted characters as one fragment, so fragments are compared,
    // not characters. Only what get returns must agree; other attributes may differ.
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection()) {
        return get(cursor.charFormat());
    }
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    std::optional<T> value;
    for (QTextBlock block = document()->findBlock(start); block.isValid() && block.position() < end;
         block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The selection excludes end. With 5 to 9 selected, a fragment at 2 of length 3 ends
            // at 5 and is skipped, as is one starting at 9; one at 4 of length 3 overlaps and
            // counts.
            if (fragment.position() + fragment.length() <= start || fragment.position() >= end) {
                continue;
            }
            const T current = get(fragment.charFormat());
            if (!value) {
                value = current;
            } else if (!(*value == current)) {
                return std::nullopt;
            }
        }
    }
    if (!value) {
        // Only block separators selected: they carry the format of the caret.
        return get(cursor.charFormat());
    }
    return value;
}

std::optional<bool> RichTextControl::SelBold() const {
    // Any weight from DemiBold up reads as bold, while SetSelBold writes just Bold or Normal.
    return uniform<bool>(
        [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; });
}

std::optional<bool> RichTextControl::SelItalic() const {
    return uniform<bool>([](const QTextCharFormat& f) { return f.fontItalic(); });
}

std::optional<bool> RichTextControl::SelUnderline() const {
    return uniform<bool>([](const QTextCharFormat& f) { return f.fontUnderline(); });
}

std::optional<bool> RichTextControl::SelStrikeThru() const {
    return uniform<bool>([](const QTextCharFormat& f) { return f.fontStrikeOut(); });
}

std::optional<QColor> RichTextControl::SelColor() const {
    const QColor text = palette().color(QPalette::Text);
    // A run without a foreground of its own reads as the palette's text colour, so it agrees with
    // a run given that same colour explicitly.
    return uniform<QColor>([text](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : text;
    });
}

std::optional<QString> RichTextControl::SelFontName() const {
    const QString own = font().family();
    return uniform<QString>([own](const QTextCharFormat& f) { return fonts::faceOf(f, own); });
}

std::optional<double> RichTextControl::SelFontSize() const {
    const double own = font().pointSizeF();
    return uniform<double>([own](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : own;
    });
}

void RichTextControl::mergeFormat(const QTextCharFormat& format) {
    // On the selection, or on the text typed next when nothing is selected.
    mergeCurrentCharFormat(format);
}

void RichTextControl::SetSelBold(bool on) {
    QTextCharFormat f;
    // Off is written as an explicit Normal, because a merge leaves alone whatever the new format
    // does not set.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(f);
}

void RichTextControl::SetSelItalic(bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeFormat(f);
}

void RichTextControl::SetSelUnderline(bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeFormat(f);
}

void RichTextControl::SetSelStrikeThru(bool on) {
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeFormat(f);
}

void RichTextControl::SetSelColor(const QColor& color) {
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void RichTextControl::SetSelFontName(const QString& name) {
    QTextCharFormat f;
    // A Windows face missing here still renders Japanese through the fallback.
    fonts::setFace(&f, name);
    mergeFormat(f);
}

void RichTextControl::SetSelFontSize(double points) {
    // A size of zero or below leaves the present size untouched.
    if (points <= 0) {
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

bool RichTextControl::hasUniformFormat() const {
    // -1 means no fragment seen yet; it stays so in a document without text, which counts as
    // uniform.
    int format = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int index = it.fragment().charFormatIndex();
            // Equal formats share one index in the document's format list, so comparing indices
            // compares whole formats.
            if (format >= 0 && index != format) {
                return false;
            }
            format = index;
        }
    }
    // One format for all: plain when it sets nothing of its own.
    return format < 0 || document()->allFormats().value(format).properties().isEmpty();
}

bool RichTextControl::HasFormatting() const {
    // The face and size that every activation sets again are not formatting of the text's own.
    const auto setsMore = [](const QTextFormat& format) {
        // The presence of a key counts, not its value: text explicitly set to Normal weight is
        // formatting too.
        const QList<int> keys = format.properties().keys();
        return std::any_of(keys.begin(), keys.end(), [](int key) {
            return key != QTextFormat::FontFamilies && key != QTextFormat::FontFamily &&
                   key != QTextFormat::FontPointSize && key < QTextFormat::UserProperty;
        });
    };
    // The list is returned by value, so it is fetched once, ahead of the loops.
    const QList<QTextFormat> formats = document()->allFormats();
    QSet<int> seen;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int index = it.fragment().charFormatIndex();
            if (!seen.contains(index)) {
                seen.insert(index);
                if (setsMore(formats.value(index))) {
                    return true;
                }
            }
        }
    }
    return false;
}
