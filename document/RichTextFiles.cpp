/*
 * Carries a reading from its start to the document the control ends up with. Each reading hands
 * TextFile two callbacks, one that makes an empty document and one that runs between pieces, then
 * ends in taken(), which lifts the loading lock and adopts a whole result. Events run between
 * pieces, so the control can be destroyed in mid-read; a QPointer taken beforehand tells.
 */
#include "document/RichTextControl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextDocument>

#include "document/ParagraphLayout.h"
#include "text/LineWalk.h"
#include "text/Positions.h"
#include "text/TextStore.h"

// The files of the control's document: TextFile reads and writes them; the control shows what
// goes in, locks it meanwhile, and takes the whole once it is in.

TextFile::Stores RichTextControl::stores(const std::function<void(int)>& progress) {
    // progress is captured by copy, so the callback does not depend on the caller's reference.
    return {[this] { return newDocument(); },
            [this, progress](TextStore* built, int percent) {
                return betweenPieces(built, progress, percent);
            }};
}

RichTextControl::FileResult RichTextControl::taken(const FileResult& result, TextStore* built,
                                                   const QPointer<RichTextControl>& self) {
    // Must come first: once self is null, no member may be touched, and result is the caller's
    // local.
    if (self.isNull()) {
        return result;  // closed while the file went in
    }
    // A part read stays shown, unlocked, beside the reason it is not whole.
    loading_ = false;
    // With loading_ cleared, Locked() rests on locked_ alone: a SetLocked(true) made during the
    // reading still holds.
    applyLock();
    if (result.ok) {
        adoptDocument(built);
    }
    return result;
}

RichTextControl::FileResult RichTextControl::FillFromFile(
    const QString& path, int type, const std::function<void(int)>& progress) {
    const QPointer<RichTextControl> self(this);
    TextStore* built = nullptr;
    const FileResult result = file_.read(path, type, false, stores(progress), &built);
    return taken(result, built, self);
}

RichTextControl::FileResult RichTextControl::FillFromFileLineByLine(
    const QString& path, const std::function<void(int)>& progress) {
    const QPointer<RichTextControl> self(this);
    TextStore* built = nullptr;
    const FileResult result = file_.read(path, 1, true, stores(progress), &built);
    return taken(result, built, self);
}

RichTextControl::FileResult RichTextControl::Restore(const QString& raw, const QByteArray& rtf,
                                                     const encoding::TextFormat& format,
                                                     const encoding::LineSource& lines,
                                                     const QList<int>& origins) {
    const QPointer<RichTextControl> self(this);
    TextStore* built = nullptr;
    // No progress function: betweenPieces() skips the report but still runs events.
    const FileResult result = file_.restore(raw, rtf, format, lines, origins, stores({}), &built);
    return taken(result, built, self);
}

RichTextControl::FileResult RichTextControl::SaveFile(const QString& path, int type,
                                                      const fileio::FileStamp* expected) {
    // Font() rather than font(), so the zoom does not reach the file.
    return file_.save(*document(), path, type, expected, Font());
}

QList<int> RichTextControl::LineOrigins() const {
    QList<int> origins;
    origins.reserve(positions::paragraphCount(*document()));
    for (LineWalk line(*document(), {}, LineWalk::Text::None); line.next();) {
        origins.append(line.origin());
    }
    return origins;
}

bool RichTextControl::betweenPieces(QTextDocument* built, const std::function<void(int)>& progress,
                                    int percent) {
    // True for the first piece only; loading_ is set before the document is shown, so no event
    // finds it editable.
    if (document() != built) {
        loading_ = true;
        applyLock();
        attachDocument(built);
    }
    if (progress) {
        progress(percent);
    }
    const QPointer<RichTextControl> self(this);
    QCoreApplication::processEvents();
    return !self.isNull();
}

TextStore* RichTextControl::newDocument() {
    auto* built = new TextStore(this, sizes_);
    built->setDefaultFont(font());
    // Filling the document leaves no undo steps; adoptDocument() turns undo on.
    built->setUndoRedoEnabled(false);
    built->setDocumentLayout(new ParagraphLayout(built));
    return built;
}

void RichTextControl::adoptDocument(QTextDocument* built) {
    built->setUndoRedoEnabled(true);
    // A large file's document is shown already, since its first piece.
    if (document() != built) {
        attachDocument(built);
        // Only for a document not shown before; otherwise the caret stays where the user put it
        // during loading.
        moveCursor(QTextCursor::Start);
    }
    // Comes after loading_ is cleared, so slots find Loading() false.
    emit Change();
}
