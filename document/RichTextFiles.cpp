#include "document/RichTextControl.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTextBlock>
#include <QTextDocument>

#include "document/ParagraphLayout.h"
#include "document/Paragraphs.h"
#include "document/Positions.h"
#include "files/encoding/FileIO.h"
#include "files/encoding/PlainDocument.h"
#include "files/rtf/Rtf.h"

// Reading and writing files.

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
    fileio::FileStamp stamp;
    if (!fileio::readAll(path, &bytes, &result.error, {.stamp = &stamp})) {
        return result;
    }
    result = fillRich(bytes);
    if (result.ok) {
        OnDisk = stamp;
    }
    return result;
}

RichTextControl::FileResult RichTextControl::FillFromFileLineByLine(
    const QString& path, const std::function<void(int)>& progress) {
    return fillPlainFile(path, true, progress);
}

RichTextControl::FileResult RichTextControl::Restore(const QString& raw, const QByteArray& rtf,
                                                     const encoding::TextFormat& format,
                                                     const encoding::LineSource& lines,
                                                     const QList<int>& origins) {
    if (rtf.isEmpty()) {
        const FileResult result = fillPlain({raw, format, lines, false}, {});
        if (result.ok && origins.size() == positions::paragraphCount(*document())) {
            int paragraph = -1;
            for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
                paragraph += paragraphs::continues(block) ? 0 : 1;
                block.setUserState(origins[paragraph]);
            }
        }
        return result;
    }
    const FileResult result = fillRich(rtf);
    PlainFormat = format;
    return result;
}

QList<int> RichTextControl::LineOrigins() const {
    QList<int> origins;
    origins.reserve(positions::paragraphCount(*document()));
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (!paragraphs::continues(block)) {
            origins.append(block.userState());
        }
    }
    return origins;
}

RichTextControl::FileResult RichTextControl::fillPlainFile(
    const QString& path, bool lineByLine, const std::function<void(int)>& progress) {
    QByteArray bytes;
    FileResult result;
    fileio::FileStamp stamp;
    if (!fileio::readAll(path, &bytes, &result.error, {.stamp = &stamp})) {
        return result;
    }
    encoding::Decoded decoded = encoding::decode(bytes);
    bytes = QByteArray();
    if (lineByLine) {
        encoding::endWithLineBreak(&decoded);
    }
    result = fillPlain(std::move(decoded), progress);
    if (result.ok) {  // the control is still there
        OnDisk = stamp;
    }
    return result;
}

RichTextControl::FileResult RichTextControl::fillPlain(encoding::Decoded decoded,
                                                       const std::function<void(int)>& progress) {
    // Built in a document of its own, which the view shows once its first piece is in: the rest
    // goes in behind it with the user's events let run between the pieces, while the document
    // is locked and reports no change. The window may be closed meanwhile.
    FileResult result;
    result.damaged = decoded.damaged;
    QTextDocument* built = newDocument();
    const QPointer<RichTextControl> self(this);
    const bool whole = plaindocument::fill(built, decoded, [&](int percent) {
        if (document() != built) {
            loading_ = true;
            applyLock();
            attachDocument(built);
        }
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
    PlainFormat = decoded.format;
    plainSource_ = std::move(decoded.lines);
    loading_ = false;
    applyLock();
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
    paragraphs::cutLong(built);
    plainSource_ = {};
    adoptDocument(built);
    result.ok = true;
    return result;
}

QTextDocument* RichTextControl::newDocument() {
    auto* built = new QTextDocument(this);
    built->setDefaultFont(font());
    built->setUndoRedoEnabled(false);
    built->setDocumentLayout(new ParagraphLayout(built));
    return built;
}

void RichTextControl::adoptDocument(QTextDocument* built) {
    built->setUndoRedoEnabled(true);
    // A large file's document is shown already, since its first piece.
    if (document() != built) {
        attachDocument(built);
        moveCursor(QTextCursor::Start);
    }
    emit Change();
}

RichTextControl::FileResult RichTextControl::SaveFile(const QString& path, int type,
                                                      const fileio::FileStamp* expected) {
    FileResult result;
    fileio::FileWriter file(path, expected);
    bool ok = file.open();
    if (ok && type == 0) {
        ok = file.write(rtf::write(*document()));
    } else if (ok) {
        QString unencodable;
        ok = plaindocument::write(
            *document(), PlainFormat, plainSource_,
            [&file](QByteArrayView bytes) { return file.write(bytes); }, &unencodable,
            &layout()->pieces());
        if (!unencodable.isEmpty()) {
            file.cancel();
            result.error = kCannotEncode.arg(QString::fromLatin1(PlainFormat.codec), unencodable);
        }
    }
    result.ok = ok && file.commit();
    if (!result.ok && result.error.isEmpty()) {
        result.error = file.errorString();
    }
    if (result.ok) {
        OnDisk = file.written();
    }
    result.outcome = file.outcome();
    return result;
}
