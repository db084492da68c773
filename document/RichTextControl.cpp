#include "document/RichTextControl.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <limits>

#include "files/encoding/FileIO.h"
#include "files/encoding/PlainDocument.h"
#include "files/rtf/Rtf.h"
#include "platform/Fonts.h"
#include "platform/Twips.h"

namespace {

constexpr int kDefaultFontPoints = 9;

// Qt keeps a paragraph separator per block; the program and the files see a line ending. One
// pass: QString::replace takes seconds to widen half a million separators in 50 MB.
QString withBreaks(const QString& raw, QStringView eol) {
    const QChar separator = QChar::ParagraphSeparator;
    QString out;
    out.reserve(raw.size() + raw.count(separator) * (eol.size() - 1));
    qsizetype start = 0;
    for (qsizetype at = raw.indexOf(separator); at >= 0; at = raw.indexOf(separator, start)) {
        out.append(QStringView(raw).sliced(start, at - start));
        out.append(eol);
        start = at + 1;
    }
    out.append(QStringView(raw).sliced(start));
    return out;
}

QString fromQtText(const QString& text) {
    return withBreaks(text, u"\r\n");
}

}  // namespace

RichTextControl::RichTextControl(QWidget* parent) : QTextEdit(parent) {
    setObjectName(QStringLiteral("TextErea"));
    const QFont own = fonts::japanese(kDefaultFontPoints);
    setFont(own);
    document()->setDefaultFont(own);
    setAcceptRichText(true);
    // A scroll bar that appears late makes a large document lay out twice.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QTextEdit::NoWrap);

    connect(this, &QTextEdit::textChanged, this, &RichTextControl::Change);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichTextControl::SelChange);
    connect(this, &QTextEdit::selectionChanged, this, &RichTextControl::SelChange);
    attachDocument();
}

void RichTextControl::attachDocument() {
    connect(document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        markLinesDirty(position, added);
        ++contentChanges_;
        const int from = toProgramPosition(position);
        const int to =
            toProgramPosition(std::min(position + added, document()->characterCount() - 1));
        unchangedPrefix_ = std::min(unchangedPrefix_, from);
        unchangedSuffix_ = std::min(unchangedSuffix_, std::max(0, TextLength() - to));
    });
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { allLinesDirty_ = true; });
    allLinesDirty_ = true;
    ++contentChanges_;
}

QString RichTextControl::Text() const {
    return fromQtText(document()->toRawText());
}

void RichTextControl::SetText(const QString& text) {
    if (text.isEmpty()) {
        // Emptying the document (the clear command) is one step the user can undo.
        QTextCursor cursor(document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
        cursor.setCharFormat(QTextCharFormat());
        setTextCursor(cursor);
        setCurrentCharFormat(QTextCharFormat());
        return;
    }
    // A whole new text: all formatting dropped, the control's own font, a fresh undo history.
    // Recording the insertion for undo would cost one command per line (seconds at 50 MB).
    setPlainText(text);
}

void RichTextControl::MarkUnchanged() {
    unchangedPrefix_ = std::numeric_limits<int>::max();
    unchangedSuffix_ = std::numeric_limits<int>::max();
}

bool RichTextControl::EqualsReference(const QString& reference) const {
    const int length = TextLength();
    if (length != reference.size()) {
        return false;
    }
    // With the lengths equal, the untouched start and end stand at the same places in both.
    const int from = std::min(unchangedPrefix_, length);
    const int to = length - std::min(unchangedSuffix_, length);
    if (from >= to) {
        return true;
    }
    // Whole blocks around the touched part, so that no "\r\n" is cut in two.
    const QTextBlock first = document()->findBlock(toQtPosition(from));
    const QTextBlock last = document()->findBlock(toQtPosition(to));
    const int qtFrom = first.position();
    const int qtTo = std::min(last.position() + last.length(), document()->characterCount() - 1);
    QTextCursor part(document());
    part.setPosition(qtFrom);
    part.setPosition(qtTo, QTextCursor::KeepAnchor);
    const int programFrom = toProgramPosition(qtFrom);
    const QString touched = fromQtText(part.selectedText());
    const bool same = QStringView(reference).sliced(programFrom).startsWith(touched);
    if (same) {
        // Equal again as a whole: nothing differs from here on.
        unchangedPrefix_ = unchangedSuffix_ = std::numeric_limits<int>::max();
    }
    return same;
}

const QString& RichTextControl::CachedText() const {
    // Every change of content counts, undo included (formatting too, which costs a rebuild
    // only). QTextDocument::revision() would not do: undo winds it back, so two different texts
    // can share one revision.
    if (cachedAt_ != contentChanges_) {
        cachedText_ = Text();
        cachedAt_ = contentChanges_;
    }
    return cachedText_;
}

const QString& RichTextControl::CachedFoldedText() const {
    const QString& text = CachedText();
    if (foldedAt_ != cachedAt_) {
        cachedFolded_ = text.toCaseFolded();
        if (cachedFolded_.size() != text.size()) {
            cachedFolded_ = QString();
        }
        foldedAt_ = cachedAt_;
    }
    return cachedFolded_;
}

void RichTextControl::ReplaceRanges(const QList<int>& starts, int length, const QString& with) {
    const QString& text = CachedText();
    // Qt counts one character per line break: a program position less the breaks before it.
    QList<int> qtStarts;
    qtStarts.reserve(starts.size());
    qsizetype scanned = 0;
    int breaks = 0;
    const QStringView crlf = u"\r\n";
    for (int start : starts) {
        breaks += static_cast<int>(QStringView(text).sliced(scanned, start - scanned).count(crlf));
        scanned = start;
        qtStarts.append(start - breaks);
    }
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    // Formatting goes first, and only where there is any: re-formatting a document costs a step
    // of undo per fragment, and the edits below multiply the fragments.
    if (!hasUniformFormat()) {
        cursor.select(QTextCursor::Document);
        cursor.setCharFormat(QTextCharFormat());
    }
    // From the end, so that the positions still to come stay valid.
    for (auto it = qtStarts.crbegin(); it != qtStarts.crend(); ++it) {
        cursor.setPosition(*it);
        cursor.setPosition(*it + length, QTextCursor::KeepAnchor);
        cursor.insertText(with, QTextCharFormat());
    }
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    setCurrentCharFormat(QTextCharFormat());
}

bool RichTextControl::hasUniformFormat() const {
    int format = -1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const int index = it.fragment().charFormatIndex();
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
        const QList<int> keys = format.properties().keys();
        return std::any_of(keys.begin(), keys.end(), [](int key) {
            return key != QTextFormat::FontFamilies && key != QTextFormat::FontFamily &&
                   key != QTextFormat::FontPointSize && key < QTextFormat::UserProperty;
        });
    };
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

int RichTextControl::TextLength() const {
    const QTextDocument* doc = document();
    // characterCount() includes the final block's separator; every other separator is two.
    return doc->characterCount() - 1 + (doc->blockCount() - 1);
}

bool RichTextControl::IsEmpty() const {
    return document()->characterCount() <= 1;
}

QString RichTextControl::SelText() const {
    return fromQtText(textCursor().selectedText());
}

void RichTextControl::SetSelText(const QString& text) {
    QTextCursor cursor = textCursor();
    cursor.insertText(text);
    setTextCursor(cursor);
}

int RichTextControl::toProgramPosition(int qtPosition) const {
    const QTextBlock block = document()->findBlock(qtPosition);
    return qtPosition + (block.isValid() ? block.blockNumber() : document()->blockCount() - 1);
}

int RichTextControl::toQtPosition(int programPosition) const {
    const QTextDocument* doc = document();
    if (programPosition <= 0) {
        return 0;
    }
    // The last block b whose start, in program positions, is not after the position:
    // start(b) = position(b) + b grows with b.
    int low = 0;
    int high = doc->blockCount() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (doc->findBlockByNumber(mid).position() + mid <= programPosition) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    const QTextBlock block = doc->findBlockByNumber(low);
    // A position inside the "\r\n" pair, or beyond the block, stays at the block's end.
    const int blockEnd = block.position() + block.length() - 1;
    return std::min(programPosition - low, blockEnd);
}

int RichTextControl::SelStart() const {
    return toProgramPosition(textCursor().selectionStart());
}

int RichTextControl::SelLength() const {
    const QTextCursor cursor = textCursor();
    return toProgramPosition(cursor.selectionEnd()) - toProgramPosition(cursor.selectionStart());
}

void RichTextControl::SetSelStart(int start) {
    QTextCursor cursor = textCursor();
    cursor.setPosition(toQtPosition(std::max(0, start)));
    setTextCursor(cursor);
    ensureCursorVisible();
}

void RichTextControl::SetSelLength(int length) {
    QTextCursor cursor = textCursor();
    const int start = toProgramPosition(cursor.selectionStart());
    cursor.setPosition(cursor.selectionStart());
    cursor.setPosition(toQtPosition(start + std::max(0, length)), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    ensureCursorVisible();
}

template <typename T, typename Get>
std::optional<T> RichTextControl::uniform(Get get) const {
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
    return uniform<QColor>([text](const QTextCharFormat& f) {
        return f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : text;
    });
}

std::optional<QString> RichTextControl::SelFontName() const {
    const QString own = font().family();
    return uniform<QString>([own](const QTextCharFormat& f) {
        const QStringList families = f.fontFamilies().toStringList();
        return families.isEmpty() ? own : families.constFirst();
    });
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
    if (points <= 0) {
        return;
    }
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

void RichTextControl::SetRightMargin(int twips) {
    // Every activation applies the margin again; the same one changes nothing.
    if (twips == rightMargin_) {
        return;
    }
    rightMargin_ = twips;
    if (twips <= 0) {
        setLineWrapMode(QTextEdit::WidgetWidth);
    } else if (twips >= kNoWrapMargin) {
        setLineWrapMode(QTextEdit::NoWrap);
    } else {
        setLineWrapMode(QTextEdit::FixedPixelWidth);
        setLineWrapColumnOrWidth(twips::toPixels(twips, this));
    }
    allLinesDirty_ = true;
}

void RichTextControl::SetLocked(bool locked) {
    setReadOnly(locked);
    if (locked) {
        // Read-only still lets the user move through the text, select and copy.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
}

void RichTextControl::markLinesDirty(int position, int length) {
    if (!allLinesDirty_) {
        dirtyRanges_.append({position, position + length});
    }
}

void RichTextControl::refreshLineCounts() const {
    const auto refresh = [](QTextBlock block) {
        const int rows = block.layout() ? block.layout()->lineCount() : 0;
        // A block the layout has not reached yet counts as one row.
        const int wanted = std::max(1, rows);
        if (block.lineCount() != wanted) {
            block.setLineCount(wanted);
        }
    };
    if (allLinesDirty_) {
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            refresh(block);
        }
    } else {
        for (const auto& [from, to] : dirtyRanges_) {
            for (QTextBlock block = document()->findBlock(from);
                 block.isValid() && block.position() <= to; block = block.next()) {
                refresh(block);
            }
        }
    }
    allLinesDirty_ = false;
    dirtyRanges_.clear();
}

int RichTextControl::LineFromPosition(int position) const {
    const int q = toQtPosition(position);
    const QTextBlock block = document()->findBlock(q);
    if (!block.isValid()) {
        return std::max(0, document()->blockCount() - 1);
    }
    if (!wraps()) {
        return block.blockNumber();
    }
    refreshLineCounts();
    int row = 0;
    if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0) {
        row = layout->lineForTextPosition(q - block.position()).lineNumber();
        row = std::max(0, row);
    }
    return block.firstLineNumber() + row;
}

void RichTextControl::EditUndo() {
    if (!Locked()) {
        undo();
    }
}

void RichTextControl::EditDelete() {
    if (Locked()) {
        return;
    }
    QTextCursor cursor = textCursor();
    cursor.deleteChar();
    setTextCursor(cursor);
}

void RichTextControl::EditCut() {
    if (!Locked()) {
        cut();
    }
}

void RichTextControl::EditCopy() {
    copy();
}

void RichTextControl::EditPaste() {
    if (!Locked()) {
        paste();
    }
}

void RichTextControl::keyPressEvent(QKeyEvent* event) {
    const bool lineBreakKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (lineBreakKey && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would insert a line separator inside the paragraph, a break that the
        // program's text cannot express: make it an ordinary line break.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        QTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTextEdit::keyPressEvent(event);
}

void RichTextControl::insertFromMimeData(const QMimeData* source) {
    const int from = textCursor().selectionStart();
    QTextEdit::insertFromMimeData(source);
    replaceLineSeparators(from, textCursor().position());
}

void RichTextControl::replaceLineSeparators(int from, int to) {
    // Pasted HTML turns <br> into line separators; make them ordinary line breaks.
    const QString separator(QChar::LineSeparator);
    QTextCursor found = document()->find(separator, from);
    while (!found.isNull() && found.selectionEnd() <= to) {
        found.insertBlock();
        found = document()->find(separator, found.position());
    }
}

namespace {
const QString kClosedWhileReading = QStringLiteral("読み込み中にウィンドウが閉じられました。");
const QString kCannotEncode = QStringLiteral("次の文字は %1 で保存できません: %2");

}  // namespace

RichTextControl::FileResult RichTextControl::FillFromFile(
    const QString& path, int type, const std::function<void(int)>& progress) {
    if (type == 1) {
        return fillPlainFile(path, false, progress);
    }
    QByteArray bytes;
    FileResult result;
    if (!fileio::readAll(path, &bytes, &result.error)) {
        return result;
    }
    return fillRich(bytes);
}

RichTextControl::FileResult RichTextControl::FillFromFileLineByLine(
    const QString& path, const std::function<void(int)>& progress) {
    return fillPlainFile(path, true, progress);
}

RichTextControl::FileResult RichTextControl::Restore(const QString& raw, const QByteArray& rtf,
                                                     const encoding::TextFormat& format) {
    if (rtf.isEmpty()) {
        return fillPlain({raw, format, {}, false}, {});
    }
    const FileResult result = fillRich(rtf);
    PlainFormat = format;
    return result;
}

RichTextControl::FileResult RichTextControl::fillPlainFile(
    const QString& path, bool lineByLine, const std::function<void(int)>& progress) {
    QByteArray bytes;
    FileResult result;
    if (!fileio::readAll(path, &bytes, &result.error)) {
        return result;
    }
    encoding::Decoded decoded = encoding::decode(bytes);
    bytes = QByteArray();
    if (lineByLine) {
        encoding::endWithLineBreak(&decoded);
    }
    return fillPlain(std::move(decoded), progress);
}

RichTextControl::FileResult RichTextControl::fillPlain(encoding::Decoded decoded,
                                                       const std::function<void(int)>& progress) {
    // Built away from the view, with the user's events let run between the pieces, and handed
    // over whole: nothing can act on a partly read document, and a view does not lay out each
    // piece as it comes. The window may be closed meanwhile.
    FileResult result;
    result.damaged = decoded.damaged;
    QTextDocument* built = newDocument();
    const QPointer<RichTextControl> self(this);
    loading_ = true;
    const bool whole = plaindocument::fill(built, decoded, [&](int percent) {
        if (progress) {
            progress(percent);
        }
        QCoreApplication::processEvents();
        return !self.isNull();
    });
    if (!whole) {
        result.error = kClosedWhileReading;
        return result;
    }
    loading_ = false;
    PlainFormat = decoded.format;
    plainSource_ = std::move(decoded.lines);
    adoptDocument(built);
    result.ok = true;
    return result;
}

RichTextControl::FileResult RichTextControl::fillRich(const QByteArray& bytes) {
    // Built away from the view too: a document that a view lays out would lay a paragraph out
    // again after every run that goes into it.
    FileResult result;
    QTextDocument* built = newDocument();
    if (!rtf::read(bytes, built, &result.error)) {
        delete built;
        return result;
    }
    plainSource_ = {};
    adoptDocument(built);
    result.ok = true;
    return result;
}

QTextDocument* RichTextControl::newDocument() {
    auto* built = new QTextDocument(this);
    built->setDefaultFont(font());
    built->setUndoRedoEnabled(false);
    return built;
}

void RichTextControl::adoptDocument(QTextDocument* built) {
    built->setUndoRedoEnabled(true);
    // Qt deletes the document it made itself; one made here is deleted here.
    const QPointer<QTextDocument> old = document();
    setDocument(built);
    attachDocument();
    if (old && old->parent() == this) {
        delete old;
    }
    moveCursor(QTextCursor::Start);
    emit Change();
}

RichTextControl::FileResult RichTextControl::SaveFile(const QString& path, int type) const {
    FileResult result;
    fileio::FileWriter file(path);
    bool ok = file.open();
    if (ok && type == 0) {
        ok = file.write(rtf::write(*document()));
    } else if (ok) {
        QString unencodable;
        ok = plaindocument::write(
            *document(), PlainFormat, plainSource_,
            [&file](QByteArrayView bytes) { return file.write(bytes); }, &unencodable);
        if (!unencodable.isEmpty()) {
            file.cancel();
            result.error = kCannotEncode.arg(QString::fromLatin1(PlainFormat.codec), unencodable);
        }
    }
    result.ok = ok && file.commit();
    if (!result.ok && result.error.isEmpty()) {
        result.error = file.errorString();
    }
    result.outcome = file.outcome();
    return result;
}
