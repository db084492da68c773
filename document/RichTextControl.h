#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>
#include <QTextBlock>
#include <functional>
#include <memory>
#include <optional>

#include "document/ChangeTracker.h"
#include "document/SnapshotText.h"
#include "document/TextCache.h"
#include "document/TextFile.h"
#include "files/encoding/FileIO.h"
#include "files/encoding/TextEncoding.h"
#include "syntax/Syntax.h"
#include "text/TextStore.h"

class LineKeys;
class LineNumberGutter;
class PageKeys;
class ParagraphLayout;
class SavedText;

// The document's rich text control. Positions are the program's: 0-based offsets into Text(), in
// which every line break is the two characters "\r\n". Qt counts one separator per block, so the
// control translates. The translations of positions and the line of a position cost O(log n) in
// the document size (binary searches over the block map and the indexes of groups and pieces;
// while lines wrap, rows not yet counted are counted first). A member that takes or gives text
// costs what it takes or gives (the selection's text and attributes look at the selection only);
// those of the whole document (Text(), SetText(), the files, HasFormatting(), LineOrigins())
// cost the whole document.
//
// Its layout costs what is on screen, not what is in the file: blocks are laid out when they are
// shown (or, while wrapping, when their rows are counted), and the view scrolls by rows. Every
// character format and the paragraph alignment are kept and shown.
//
// The members live in units of their own: this one (text, selection, editing), the character
// formats (RichTextFormat.cpp) and the files (RichTextFiles.cpp); the position translation, the
// change tracking, the search cache and the row counts are classes of their own.
class RichTextControl : public QPlainTextEdit {
    Q_OBJECT
public:
    // Right margin that means "no wrapping" (wider than any window).
    static constexpr int kNoWrapMargin = 100000;

    // sizes: how the documents it reads hold their lines (tests take small ones).
    explicit RichTextControl(QWidget* parent = nullptr, const TextStore::Sizes& sizes = {});
    // Page steps still to be taken are dropped, before the view goes.
    ~RichTextControl() override;

    // The numbers of the lines in a gutter beside the text (off at first).
    void SetLineNumbers(bool shown);
    bool LineNumbers() const;
    // The language whose colours the text is shown in (none at first), and whether they are
    // shown (on at first).
    void SetLanguage(syntax::Language language);
    syntax::Language Language() const { return language_; }
    void SetColours(bool shown);
    bool Colours() const { return coloursShown_; }
    // The first block in view, and where a block is in the view (laid out if it was not).
    QTextBlock firstShownBlock() const { return firstVisibleBlock(); }
    QRectF blockRectangle(const QTextBlock& block) const {
        return blockBoundingGeometry(block).translated(contentOffset());
    }

    QString Text() const;
    void SetText(const QString& text);
    // Number of characters of Text(), without building it.
    int TextLength() const;
    bool IsEmpty() const;

    QString SelText() const;
    // Replaces the selection, or inserts at the caret, and leaves the caret after the new text.
    void SetSelText(const QString& text);
    int SelStart() const;
    int SelLength() const;
    // Moves the caret to the position, collapsing the selection.
    void SetSelStart(int start);
    // Selects from SelStart() over this many characters and shows the range.
    void SetSelLength(int length);

    // nullopt: the selection mixes values.
    std::optional<bool> SelBold() const;
    std::optional<bool> SelItalic() const;
    std::optional<bool> SelUnderline() const;
    std::optional<bool> SelStrikeThru() const;
    std::optional<QColor> SelColor() const;
    std::optional<QString> SelFontName() const;
    std::optional<double> SelFontSize() const;
    void SetSelBold(bool on);
    void SetSelItalic(bool on);
    void SetSelUnderline(bool on);
    void SetSelStrikeThru(bool on);
    void SetSelColor(const QColor& color);
    void SetSelFontName(const QString& name);
    void SetSelFontSize(double points);

    // The control's own font (as the document has it, whatever the zoom shows).
    QFont Font() const { return font_; }
    // The text shown larger or smaller by points (0: as it is), the document unchanged:
    // Ctrl++, Ctrl+- and Ctrl+0, and Ctrl with the wheel.
    void SetZoom(int points);
    int Zoom() const { return zoom_; }

    // In twips: 0 wraps at the control's width, kNoWrapMargin or more never wraps.
    void SetRightMargin(int twips);
    int RightMargin() const { return rightMargin_; }

    // Locked stops the user's editing; the program may still change the text. A document that
    // is still going in is locked too, and takes the lock asked for meanwhile once it is whole.
    void SetLocked(bool locked);
    bool Locked() const { return locked_ || loading_; }

    // 0-based number of the displayed line that holds the position; wrapped rows count while
    // wrapping is on.
    int LineFromPosition(int position) const;

    // The platform's editing keys, as the edit commands reach them. Undo, delete, cut and paste
    // do nothing while the control is locked; copy always works.
    void EditUndo();
    void EditDelete();
    void EditCut();
    void EditCopy();
    void EditPaste();

    // Files, as TextFile reads and writes them; a failure on reading leaves the content as it
    // was, or a part of a large file with the reason.
    using FileResult = TextFile::Result;
    // A large plain text goes in in pieces, letting the user's events run between them and
    // reporting the percentage read. The first piece is shown before the first report, and the
    // rest goes in behind it while the document is locked and Change() waits for the end. The
    // control may be destroyed meanwhile, which ends the reading with a failure (the caller must
    // then not touch it).
    FileResult FillFromFile(const QString& path, int type,
                            const std::function<void(int)>& progress = {});
    // Plain text read line by line: every line is followed by a line break in the document,
    // the last one included; a break that the file did not have is not written back.
    FileResult FillFromFileLineByLine(const QString& path,
                                      const std::function<void(int)>& progress = {});
    // Writes the document to path (see TextFile::save).
    FileResult SaveFile(const QString& path, int type, const fileio::FileStamp* expected = nullptr);
    // While a file is going in piece by piece, with events running between the pieces: nothing
    // may act on the document then.
    bool Loading() const { return loading_; }
    // Puts back a document kept for recovery: its raw text (paragraphs separated by U+2029) or,
    // when it had formatting, its RTF, and the plain text format of its file.
    // A plain one comes back with its file's lines and each paragraph's line of the file (see
    // Recovery::Snapshot), so that a save writes what nobody changed as it was read.
    FileResult Restore(const QString& raw, const QByteArray& rtf,
                       const encoding::TextFormat& format, const encoding::LineSource& lines = {},
                       const QList<int>& origins = {});
    // The document's file: its plain text format, its lines as read, the file on disk.
    TextFile& File() { return file_; }
    const TextFile& File() const { return file_; }
    // For each line, the line of the file it came from.
    QList<int> LineOrigins() const;
    // Whether any character has formatting beyond a face and a size.
    bool HasFormatting() const;

    // Change tracking against the text as last saved: MarkUnchanged() makes the current text
    // the reference and returns the mark to assign it with (SavedText::assign);
    // EqualsReference() then compares only the lines that edits have touched since, so a
    // keystroke in a large document does not copy its text.
    quint64 MarkUnchanged();
    bool EqualsReference(const SavedText& reference) const;

    // Text(), kept until the document next changes: repeated searches in a large document do not
    // copy it on every press.
    const QString& CachedText() const;
    // The same with letter case folded (QString::toCaseFolded), for searches that ignore case;
    // null when folding would change the length, which would move positions.
    const QString& CachedFoldedText() const;
    // The same if it is ready; else nullptr, and it is made ready in the background.
    const QString* ReadyFoldedText();
    // The raw text (positions::rawText) in parts that SnapshotText::join makes whole on any
    // thread; only the blocks changed since the last call are taken out of the document.
    QList<SnapshotText::BlockText> SnapshotParts() { return snapshotText_.parts(); }
    // Its paragraphs and runs of formatting (rtf::runsOf), taken out the same way.
    rtf::Runs SnapshotRuns() { return snapshotText_.runs(); }

    // Puts with in place of the length characters at each of the 0-based program positions
    // (ascending, not overlapping, no line break inside), drops all formatting, and makes the
    // whole a single step of undo. Works through edits, not by assigning the whole text.
    void ReplaceRanges(const QList<int>& starts, int length, const QString& with);
    // The same, each range with a length and a text of its own.
    struct Replacement {
        int start;
        int length;
        QString with;
    };
    void ReplaceRanges(const QList<Replacement>& ranges);

    // Marks every occurrence of a find that is in view (found by the function, in program
    // positions, over the text and a range of it) until the text changes; none without one.
    using Occurrences = std::function<QList<std::pair<int, int>>(QStringView, int, int)>;
    void SetMarks(const Occurrences& find);
    // Full-width spaces (U+3000) and tabs marked where they are (off at first).
    void SetBlanksShown(bool shown);
    bool BlanksShown() const { return blanksShown_; }
    bool HasMarks() const { return bool(marks_); }

    // The local files a drag or a drop carries, when it carries files only; none for anything
    // else (text, a page's address).
    static QStringList DroppedFiles(const QMimeData* data);

    // Position translation, exposed for the search and file code.
    int toQtPosition(int programPosition) const;
    int toProgramPosition(int qtPosition) const;

signals:
    // After every change of content, by the user or by the program.
    void Change();
    // After every move of the caret or change of the selection.
    void SelChange();
    // Files dropped onto the text (a file manager's): they are to be opened, not inserted.
    void FilesDropped(const QStringList& paths);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // An input method composes and commits only into a text that is not locked: while it is
    // locked (by the command, or while it is still loading) the input method is told it is off
    // here, and nothing it sends is inserted.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    // A drag of files, also onto a locked text, is taken to open them.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // A triple click selects the line, also in a group of lines (where the base would select
    // the whole block).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    // While lines wrap, a row that runs on across two pieces of a long paragraph is hit and
    // painted as one (RichTextRows.cpp): the base knows a row of one block only.
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The document position at the point of the viewport, as the base finds it, but on the
    // part of a row that the piece before the row's own block holds.
    int positionAt(const QPoint& point) const;
    // After the base took a press or a move of the mouse: the caret where positionAt puts it.
    void followPointer(const QPoint& point, bool extend);
    // The base takes the rows of the last screenful from the blocks' layouts, where a row that
    // runs on counts twice: the scroll bar's range as far as the last row, counted once.
    void fitScrollRange();
    // Shows the document in the control and follows its changes.
    void attachDocument(QTextDocument* document);
    // Where a reading builds its document, and shows it between the pieces of a large file.
    TextFile::Stores stores(const std::function<void(int)>& progress);
    // After a reading: the document built, if whole, is the control's now; self is null when
    // the control was destroyed meanwhile.
    FileResult taken(const FileResult& result, TextStore* built,
                     const QPointer<RichTextControl>& self);
    // Between the pieces of a file going in: shows the document built so far (locked, once),
    // reports the percentage and lets the user's events run. False when the control was
    // destroyed meanwhile.
    bool betweenPieces(QTextDocument* built, const std::function<void(int)>& progress, int percent);
    // A document of the control's, not yet shown, and its handing over.
    TextStore* newDocument();
    void adoptDocument(QTextDocument* built);
    void applyLock();
    // Moves the cursor over the boundaries between pieces of a long paragraph that stand next to
    // it, forward or backward; true when it moved.
    bool stepOverPieceEnds(QTextCursor& cursor, bool forward, bool select) const;
    ParagraphLayout* layout() const;
    // The last double click: a press soon after near it is a triple click.
    QElapsedTimer doubleClicked_;
    QPoint doubleClickedAt_;
    template <typename T, typename Get>
    std::optional<T> uniform(Get get) const;
    void mergeFormat(const QTextCharFormat& format);
    bool wraps() const { return lineWrapMode() != QPlainTextEdit::NoWrap; }
    // Whether a selected character or paragraph has a format of its own.
    bool selectionHasFormatting() const;
    // Whether every character has the same format, one that sets nothing.
    bool hasUniformFormat() const;

    // Page Down and Page Up while the lines do not wrap.
    PageKeys* pageKeys_ = nullptr;
    LineNumberGutter* gutter_ = nullptr;
    QFont font_;
    int zoom_ = 0;
    int wheelZoom_ = 0;
    // Ctrl++, Ctrl+- or Ctrl+0: the zoom set, true.
    bool zoomKey(const QKeyEvent* event);
    Occurrences marks_;
    bool blanksShown_ = false;
    // The first and the last block in view (invalid ones when there is none).
    std::pair<QTextBlock, QTextBlock> shownBlocks() const;
    void paintBlanks();
    // The marks of the occurrences in view, under the text.
    void paintMarks();
    syntax::Language language_ = syntax::Language::None;
    bool coloursShown_ = true;
    // Gives the document's layout the colours of language_ on the palette (or none).
    void applyColours();
    void placeGutter();
    // Word keys, Home, End, Up and Down, and word selection, on the program's lines.
    std::unique_ptr<LineKeys> lineKeys_;
    // Whether the document holds lines otherwise than a block to a line (groups, pieces).
    bool holdsLinesOtherwise() const;
    // The selection to the X11 selection clipboard, as the base puts it there.
    void offerSelection();
    int rightMargin_ = kNoWrapMargin;
    bool loading_ = false;
    bool locked_ = false;
    // The document's file; the blocks' user states are the numbers of its lines.
    TextFile file_;
    const TextStore::Sizes sizes_;
    ChangeTracker changes_;
    TextCache cache_;
    SnapshotText snapshotText_;
};
