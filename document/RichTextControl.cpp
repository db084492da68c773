#include "document/RichTextControl.h"

#include <QAccessible>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QUrl>
#include <QWheelEvent>

#include "document/ControlAccessible.h"
#include "document/LineKeys.h"
#include "document/LineNumberGutter.h"
#include "document/PageKeys.h"
#include "document/ParagraphLayout.h"
#include "document/QuietScrollBar.h"
#include "document/RichPaste.h"
#include "document/SavedText.h"
#include "document/SyntaxColours.h"
#include "platform/Fonts.h"
#include "platform/Twips.h"
#include "text/LineGroups.h"
#include "text/Paragraphs.h"
#include "text/Positions.h"

namespace {
constexpr int kDefaultFontPoints = 9;

// A copy of the editor's own: the selected lines as plain text and, where they have formatting,
// their fragment, which a paste inside the editor takes as it is.
class OwnCopy : public QMimeData {
public:
    std::optional<QTextDocumentFragment> formatted;
};
}  // namespace

RichTextControl::RichTextControl(QWidget* parent, const TextStore::Sizes& sizes)
    : QPlainTextEdit(parent), sizes_(sizes) {
    // Assistive technology reads the program's lines, not the blocks that hold them.
    static const bool accessible = [] {
        QAccessible::installFactory(ControlAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setObjectName(QStringLiteral("TextErea"));
    font_ = fonts::japanese(kDefaultFontPoints);
    setFont(font_);
    setLineWrapMode(QPlainTextEdit::NoWrap);

    // A document still going in changes with every piece: it reports once, when it is whole.
    connect(this, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_) {
            emit Change();
        }
    });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &RichTextControl::SelChange);
    // The marks of a find last until the text changes.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { SetMarks({}); });
    connect(this, &QPlainTextEdit::cursorPositionChanged, this,
            [this] { layout()->keepShaped(textCursor().block()); });
    connect(this, &QPlainTextEdit::selectionChanged, this, &RichTextControl::SelChange);
    setVerticalScrollBar(new QuietScrollBar(Qt::Vertical, this));
    connect(verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            &RichTextControl::fitScrollRange);
    pageKeys_ = new PageKeys(this, [this] { return createMimeDataFromSelection(); });
    // The base pages the view for a click beside the slider of its own bar only.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, pageKeys_, &PageKeys::pageView);
    lineKeys_ = std::make_unique<LineKeys>();
    QTextDocument* own = newDocument();
    own->setUndoRedoEnabled(true);
    attachDocument(own);
}

RichTextControl::~RichTextControl() {
    delete pageKeys_;
}

void RichTextControl::SetLineNumbers(bool shown) {
    if (shown == LineNumbers()) {
        return;
    }
    if (!shown) {
        delete gutter_;
        gutter_ = nullptr;
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    gutter_ = new LineNumberGutter(this);
    // Scrolled, edited, the caret blinking: the numbers in view follow; a new last line may
    // need another digit.
    connect(this, &QPlainTextEdit::updateRequest, gutter_, [this] { gutter_->update(); });
    connect(this, &QPlainTextEdit::textChanged, gutter_, [this] { placeGutter(); });
    placeGutter();
    gutter_->show();
}

void RichTextControl::SetLanguage(syntax::Language language) {
    if (language != language_) {
        language_ = language;
        applyColours();
    }
}

void RichTextControl::SetColours(bool shown) {
    if (shown != coloursShown_) {
        coloursShown_ = shown;
        applyColours();
    }
}

void RichTextControl::applyColours() {
    const bool wanted = coloursShown_ && language_ != syntax::Language::None;
    if (!wanted && !layout()->colours()) {
        return;
    }
    layout()->setColours(wanted ? std::make_unique<SyntaxColours>(language_, palette()) : nullptr);
    viewport()->update();
}

void RichTextControl::changeEvent(QEvent* event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && layout()->colours()) {
        applyColours();  // colours that read on the new base
    }
}

bool RichTextControl::LineNumbers() const {
    return gutter_ != nullptr;
}

void RichTextControl::placeGutter() {
    if (!gutter_) {
        return;
    }
    const int width = gutter_->widthNeeded();
    if (viewportMargins().left() != width) {
        setViewportMargins(width, 0, 0, 0);
    }
    const QRect area = contentsRect();
    gutter_->setGeometry(area.left(), area.top(), width, area.height());
}

ParagraphLayout* RichTextControl::layout() const {
    return static_cast<ParagraphLayout*>(document()->documentLayout());
}

void RichTextControl::attachDocument(QTextDocument* document) {
    // Qt deletes the document it made itself; one made here is deleted here.
    const QPointer<QTextDocument> old = this->document();
    setDocument(document);
    if (old && old != document && old->parent() == this) {
        delete old;
    }
    layout()->setViewWidth(viewport()->width());
    layout()->keepShaped(textCursor().block());
    // After the base's own range, which it sets when the size changes.
    connect(layout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            &RichTextControl::fitScrollRange, Qt::UniqueConnection);
    connect(layout(), &ParagraphLayout::rowsRanOn, this, &RichTextControl::fitScrollRange,
            Qt::UniqueConnection);
    changes_.follow(document);
    snapshotText_.follow(document);
    if (language_ != syntax::Language::None) {
        applyColours();
    }
}

QString RichTextControl::Text() const {
    return positions::text(*document());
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
    // A whole new text: all formatting dropped, the control's own font, a fresh undo history,
    // a line to a block. Recording the insertion for undo would cost one command per line
    // (seconds at 50 MB).
    linegroups::setGrouped(document(), false);
    const QList<qsizetype> cuts = paragraphs::cuts(text, sizes_.longLine, sizes_.piece);
    if (cuts.isEmpty()) {
        setPlainText(text);
        return;
    }
    setPlainText(QString());
    document()->setUndoRedoEnabled(false);
    QTextCursor cursor(document());
    paragraphs::insert(cursor, text, cuts);
    document()->setUndoRedoEnabled(true);
    moveCursor(QTextCursor::Start);
}

quint64 RichTextControl::MarkUnchanged() {
    return changes_.markUnchanged();
}

bool RichTextControl::EqualsReference(const SavedText& reference) const {
    return changes_.equals(reference);
}

const QString& RichTextControl::CachedText() const {
    return cache_.text(*document(), changes_.changes());
}

const QString& RichTextControl::CachedFoldedText() const {
    return cache_.folded(*document(), changes_.changes());
}

const QString* RichTextControl::ReadyFoldedText() {
    return cache_.foldedIfReady(*document(), changes_.changes(), this);
}

void RichTextControl::ReplaceRanges(const QList<int>& starts, int length, const QString& with) {
    QList<Replacement> ranges;
    ranges.reserve(starts.size());
    for (const int start : starts) {
        ranges.append({start, length, with});
    }
    ReplaceRanges(ranges);
}

void RichTextControl::ReplaceRanges(const QList<Replacement>& ranges) {
    const QString& text = CachedText();
    // Qt counts one character per line break, and one more per boundary between the pieces of a
    // long paragraph: a program position less the breaks before it, plus the boundaries.
    const std::vector<int>& pieces = layout()->pieces().starts();
    auto piece = pieces.cbegin();
    int crossed = 0;
    qsizetype scanned = 0;
    int breaks = 0;
    const QStringView crlf = u"\r\n";
    const auto toQt = [&](int position) {
        breaks +=
            static_cast<int>(QStringView(text).sliced(scanned, position - scanned).count(crlf));
        scanned = position;
        // A piece that starts at the position takes it (rather than the end of the piece
        // before), as positions::toQt does.
        while (piece != pieces.cend() && *piece - (crossed + 1) <= position - breaks) {
            ++piece;
            ++crossed;
        }
        return position - breaks + crossed;
    };
    QList<std::pair<int, int>> qtRanges;
    qtRanges.reserve(ranges.size());
    for (const Replacement& range : ranges) {
        const int from = toQt(range.start);
        qtRanges.append({from, toQt(range.start + range.length)});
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
    for (qsizetype i = qtRanges.size() - 1; i >= 0; --i) {
        cursor.setPosition(qtRanges[i].first);
        cursor.setPosition(qtRanges[i].second, QTextCursor::KeepAnchor);
        cursor.insertText(ranges[i].with, QTextCharFormat());
    }
    cursor.endEditBlock();
    cursor.movePosition(QTextCursor::Start);
    setTextCursor(cursor);
    setCurrentCharFormat(QTextCharFormat());
}

int RichTextControl::TextLength() const {
    return positions::length(*document());
}

bool RichTextControl::IsEmpty() const {
    return document()->characterCount() <= 1;
}

QString RichTextControl::SelText() const {
    const QTextCursor cursor = textCursor();
    return positions::fromQtText(
        positions::rawText(*document(), cursor.selectedText(), cursor.selectionStart()));
}

void RichTextControl::SetSelText(const QString& text) {
    QTextCursor cursor = textCursor();
    paragraphs::insert(cursor, text);
    setTextCursor(cursor);
}

int RichTextControl::toProgramPosition(int qtPosition) const {
    return positions::toProgram(*document(), qtPosition);
}

int RichTextControl::toQtPosition(int programPosition) const {
    return positions::toQt(*document(), programPosition);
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

void RichTextControl::SetRightMargin(int twips) {
    // Every activation applies the margin again; the same one changes nothing.
    if (twips == rightMargin_) {
        return;
    }
    rightMargin_ = twips;
    // The program sets 0 (wrap at the control's width) or kNoWrapMargin; a margin in between
    // wraps at the control's width too when it is narrower than the control.
    const bool wrap = twips < kNoWrapMargin && twips::toPixels(twips, this) < viewport()->width();
    setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    layout()->invalidateRows();
}

void RichTextControl::SetLocked(bool locked) {
    locked_ = locked;
    applyLock();
}

void RichTextControl::applyLock() {
    // A composition under way when the lock comes is given up, in the view and in the input
    // method.
    if (Locked() && !textCursor().block().layout()->preeditAreaText().isEmpty()) {
        QInputMethodEvent clear;
        QPlainTextEdit::inputMethodEvent(&clear);
        if (hasFocus()) {
            QGuiApplication::inputMethod()->reset();
        }
    }
    setReadOnly(Locked());
    if (Locked()) {
        // Read-only still lets the user move through the text, select and copy.
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    }
    // The input method asks again whether it may compose here.
    if (hasFocus()) {
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
    }
}

QVariant RichTextControl::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImEnabled && Locked()) {
        return false;
    }
    return QPlainTextEdit::inputMethodQuery(query);
}

void RichTextControl::inputMethodEvent(QInputMethodEvent* event) {
    if (Locked()) {
        event->accept();
        return;
    }
    const QString preedit = event->preeditString();
    if (preedit.isEmpty()) {
        QPlainTextEdit::inputMethodEvent(event);
        return;
    }
    // Composed text is told from committed text by a tint behind the whole preedit: an input
    // method's underline alone is not always painted (ibus's, at the text font's small sizes).
    // Its own formats come after the tint, so that its highlight of the part being converted
    // shows over it.
    const QColor base = palette().color(QPalette::Base);
    const QColor highlight = palette().color(QPalette::Highlight);
    const auto mix = [](int a, int b) { return (a * 4 + b) / 5; };
    QTextCharFormat tint;
    tint.setBackground(QColor(mix(base.red(), highlight.red()),
                              mix(base.green(), highlight.green()),
                              mix(base.blue(), highlight.blue())));
    QList<QInputMethodEvent::Attribute> attributes = event->attributes();
    attributes.prepend({QInputMethodEvent::TextFormat, 0, int(preedit.size()), tint});
    QInputMethodEvent marked(preedit, attributes);
    marked.setCommitString(event->commitString(), event->replacementStart(),
                           event->replacementLength());
    QPlainTextEdit::inputMethodEvent(&marked);
    event->setAccepted(marked.isAccepted());
}

int RichTextControl::LineFromPosition(int position) const {
    const int q = toQtPosition(position);
    if (!wraps()) {
        return positions::paragraphOf(*document(), q);
    }
    return layout()->rowOf(q);
}

void RichTextControl::resizeEvent(QResizeEvent* event) {
    if (!wraps() && event->oldSize().width() != event->size().width()) {
        // Without wrapping a new width changes no line, but the base would reset every block's
        // layout, giving each block a layout object of its own (a third of a kilobyte a line:
        // 120 MB for a file of 50 MB). Only the alignment follows the width.
        QResizeEvent sameWidth(event->size(),
                               QSize(event->size().width(), event->oldSize().height()));
        QPlainTextEdit::resizeEvent(&sameWidth);
    } else {
        // A new width wraps every paragraph anew (the base lays them out again as they are
        // shown).
        QPlainTextEdit::resizeEvent(event);
    }
    layout()->setViewWidth(viewport()->width());
    placeGutter();
}

void RichTextControl::mouseDoubleClickEvent(QMouseEvent* event) {
    doubleClicked_.start();
    doubleClickedAt_ = event->position().toPoint();
    const int at = positionAt(event->position().toPoint());
    QPlainTextEdit::mouseDoubleClickEvent(event);
    if (event->button() != Qt::LeftButton || !holdsLinesOtherwise()) {
        return;
    }
    // The base selects the word within a block as if the block's end were the line's: a line
    // that ends at a separator within a group, or a word that a boundary between pieces cuts,
    // is taken as a plain editor takes it.
    setTextCursor(lineKeys_->wordAt(*document(), at));
    offerSelection();
}

void RichTextControl::mousePressEvent(QMouseEvent* event) {
    const bool triple =
        doubleClicked_.isValid() && event->button() == Qt::LeftButton &&
        doubleClicked_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval() &&
        (event->position().toPoint() - doubleClickedAt_).manhattanLength() <
            QGuiApplication::styleHints()->startDragDistance();
    // Where the pointer is before the base selects: the view may scroll to the selection's end.
    const int at = positionAt(event->position().toPoint());
    QPlainTextEdit::mousePressEvent(event);
    if (!triple && event->button() == Qt::LeftButton) {
        followPointer(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
    }
    if (!triple || !holdsLinesOtherwise()) {
        return;
    }
    // The line under the pointer and its break, as the base selects a block and its break.
    const LineKeys::Span line = LineKeys::lineAt(*document(), at);
    QTextCursor cursor = textCursor();
    cursor.setPosition(line.start);
    cursor.setPosition(std::min(line.end + 1, document()->characterCount() - 1),
                       QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    offerSelection();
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
    stepOverPieceEnds(cursor, true, false);
    cursor.deleteChar();
    setTextCursor(cursor);
}

bool RichTextControl::stepOverPieceEnds(QTextCursor& cursor, bool forward, bool select) const {
    if (cursor.hasSelection() && !select) {
        return false;
    }
    // A boundary between pieces is no character: a step, a deletion or a selection by one
    // character goes past it to the character on its other side.
    const auto mode = select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
    bool stepped = false;
    while (forward ? cursor.atBlockEnd() && paragraphs::continues(cursor.block().next())
                   : cursor.atBlockStart() && paragraphs::continues(cursor.block())) {
        cursor.setPosition(cursor.position() + (forward ? 1 : -1), mode);
        stepped = true;
    }
    return stepped;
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

bool RichTextControl::holdsLinesOtherwise() const {
    return layout()->groups().count() > 0 || layout()->pieces().count() > 0;
}

void RichTextControl::offerSelection() {
    if (textCursor().hasSelection() && QGuiApplication::clipboard()->supportsSelection()) {
        QGuiApplication::clipboard()->setMimeData(createMimeDataFromSelection(),
                                                  QClipboard::Selection);
    }
}

void RichTextControl::SetZoom(int points) {
    // From half the size to eight times it, a point at a time.
    const qreal size = font_.pointSizeF();
    points = std::clamp(points, int(std::ceil(-size / 2)), int(size * 7));
    if (points == zoom_) {
        return;
    }
    zoom_ = points;
    QFont shown = font_;
    shown.setPointSizeF(size + points);
    setFont(shown);
    placeGutter();
}

bool RichTextControl::zoomKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control =
        modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!control) {
        return false;
    }
    // Ctrl++ also where + takes Shift (Ctrl+Shift+; on a Japanese keyboard, Ctrl+= on others).
    switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
        case Qt::Key_Semicolon:
            SetZoom(zoom_ + 1);
            return true;
        case Qt::Key_Minus:
            SetZoom(zoom_ - 1);
            return true;
        case Qt::Key_0:
            SetZoom(0);
            return true;
        default:
            return false;
    }
}

void RichTextControl::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() == Qt::ControlModifier) {
        // A notch a point; a touchpad's small steps add up.
        wheelZoom_ += event->angleDelta().y();
        const int notches = wheelZoom_ / 120;
        wheelZoom_ -= notches * 120;
        if (notches != 0) {
            SetZoom(zoom_ + notches);
        }
        event->accept();
        return;
    }
    QPlainTextEdit::wheelEvent(event);
}

void RichTextControl::keyPressEvent(QKeyEvent* event) {
    if (pageKeys_->take(event)) {
        return;
    }
    if (zoomKey(event)) {
        event->accept();
        return;
    }
    if (holdsLinesOtherwise()) {
        QTextCursor cursor = textCursor();
        const int anchor = cursor.anchor();
        // Without wrapping a line is one row for the keys, whatever pieces show it; while they
        // wrap, rows run on across pieces.
        const bool pieces = layout()->pieces().count() > 0;
        if (lineKeys_->wordKey(cursor, event, !Locked()) ||
            (pieces && !wraps() &&
             (LineKeys::lineEndKey(cursor, event) || lineKeys_->verticalKey(cursor, event))) ||
            (pieces && wraps() && lineKeys_->rowKey(cursor, event, *layout()))) {
            setTextCursor(cursor);
            ensureCursorVisible();
            if (cursor.anchor() == anchor && cursor.hasSelection()) {
                offerSelection();
            }
            event->accept();
            return;
        }
    }
    const bool lineBreakKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (lineBreakKey && (event->modifiers() & Qt::ShiftModifier)) {
        // Shift+Enter would insert a line separator inside the paragraph, a break that the
        // program's text cannot express: make it an ordinary line break.
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier,
                        event->text(), event->isAutoRepeat(), event->count());
        keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QTextCursor cursor = textCursor();
    if (lineBreakKey && event->modifiers() == Qt::NoModifier && !Locked() &&
        paragraphs::continues(cursor.block())) {
        // The new paragraph is a paragraph of its own, not a piece of the one it came from.
        cursor.beginEditBlock();
        cursor.removeSelectedText();
        cursor.insertBlock(paragraphs::marked(cursor.blockFormat(), false));
        cursor.endEditBlock();
        setTextCursor(cursor);
        ensureCursorVisible();
        event->accept();
        return;
    }
    const bool forward = event == QKeySequence::MoveToNextChar ||
                         event == QKeySequence::SelectNextChar ||
                         (event == QKeySequence::Delete && !Locked());
    const bool backward = event == QKeySequence::MoveToPreviousChar ||
                          event == QKeySequence::SelectPreviousChar ||
                          (event->key() == Qt::Key_Backspace && !Locked());
    const bool select =
        event == QKeySequence::SelectNextChar || event == QKeySequence::SelectPreviousChar;
    if ((forward || backward) && stepOverPieceEnds(cursor, forward, select)) {
        setTextCursor(cursor);
    }
    QPlainTextEdit::keyPressEvent(event);
}

QMimeData* RichTextControl::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    auto* data = new OwnCopy;
    // The lines as a plain editor copies them: a break is a line feed, and a line separator
    // that is a character of the line stays one.
    // (Each paragraph's end becomes the line feed in place: replacing "\r\n", which SelText has,
    // by "\n" moved the rest of the text for every thousand lines, seconds for 200 MB.)
    QString text = positions::rawText(*document(), cursor.selectedText(), cursor.selectionStart());
    text.replace(QChar::ParagraphSeparator, u'\n');
    data->setText(text);
    if (!selectionHasFormatting()) {
        return data;
    }
    // With its formats: each line a paragraph, a long one's pieces joined, for other programs
    // as rich text and for a paste here as it is.
    QTextDocument joined;
    joined.setDefaultFont(document()->defaultFont());
    QTextCursor out(&joined);
    out.insertFragment(QTextDocumentFragment(cursor));
    const bool groups = layout()->groups().count() > 0;
    for (QTextBlock block = joined.lastBlock(); block.isValid(); block = block.previous()) {
        if (groups) {
            const QString blockText = block.text();
            for (qsizetype at = blockText.lastIndexOf(QChar::LineSeparator); at >= 0;
                 at = at > 0 ? blockText.lastIndexOf(QChar::LineSeparator, at - 1) : -1) {
                out.setPosition(block.position() + int(at));
                out.deleteChar();
                out.insertBlock(paragraphs::marked(out.blockFormat(), false));
            }
        }
        if (paragraphs::continues(block)) {
            out.setPosition(block.position());
            out.deletePreviousChar();
        }
    }
    out.setPosition(0);
    out.setBlockFormat(paragraphs::marked(out.blockFormat(), false));
    data->setHtml(joined.toHtml());
    data->formatted = QTextDocumentFragment(&joined);
    return data;
}

bool RichTextControl::selectionHasFormatting() const {
    const QTextCursor cursor = textCursor();
    const int from = cursor.selectionStart();
    const int to = cursor.selectionEnd();
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockAlignment)) {
            return true;
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() < to && fragment.position() + fragment.length() > from &&
                !fragment.charFormat().properties().isEmpty()) {
                return true;
            }
        }
    }
    return false;
}

QStringList RichTextControl::DroppedFiles(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            return {};
        }
        paths << url.toLocalFile();
    }
    return paths;
}

void RichTextControl::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragEnterEvent(event);
}

void RichTextControl::dragMoveEvent(QDragMoveEvent* event) {
    if (!DroppedFiles(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
        return;
    }
    QPlainTextEdit::dragMoveEvent(event);
}

void RichTextControl::dropEvent(QDropEvent* event) {
    const QStringList paths = DroppedFiles(event->mimeData());
    if (paths.isEmpty()) {
        QPlainTextEdit::dropEvent(event);
        return;
    }
    event->acceptProposedAction();
    emit FilesDropped(paths);
}

bool RichTextControl::canInsertFromMimeData(const QMimeData* source) const {
    return source->hasHtml() || QPlainTextEdit::canInsertFromMimeData(source);
}

void RichTextControl::insertFromMimeData(const QMimeData* source) {
    QTextCursor cursor = textCursor();
    const auto* own = dynamic_cast<const OwnCopy*>(source);
    if (own && own->formatted) {
        // A copy of the editor's own keeps its formats, its empty lines and its last break.
        cursor.insertFragment(*own->formatted);
    } else if (own || !source->hasHtml()) {
        if (!source->hasText()) {
            return;
        }
        // Through the pieces, so that a pasted long line costs no more than a typed one.
        paragraphs::insert(cursor, source->text());
    } else {
        // Rich text keeps its character formats, as lines of text: no table, image or frame.
        richpaste::insertFlat(cursor, QTextDocumentFragment::fromHtml(source->html(), document()));
    }
    setTextCursor(cursor);
    ensureCursorVisible();
}
