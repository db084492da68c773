#include "files/FileControl.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>

#include "document/ConfirmDiscard.h"
#include "document/Messages.h"
#include "document/Recovery.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/Workspace.h"
#include "files/FileType.h"
#include "files/encoding/FileIO.h"
#include "files/encoding/HtmlCharset.h"
#include "platform/Prompter.h"
#include "text/Positions.h"

using namespace document_texts;

namespace {
const QString kCreated = QStringLiteral("ドキュメントを新規作成しました。");
const QString kOpened = QStringLiteral("ドキュメントを読み込みました。");
const QString kSaved = QStringLiteral("ドキュメントを上書き保存しました。");
const QString kSavedAs = QStringLiteral("ドキュメントを名前を付けて保存しました。");
const QString kOpenTitle = QStringLiteral("開く");
const QString kSaveTitle = QStringLiteral("名前を付けて保存");
const QString kCannotOpen = QStringLiteral("ファイルを開けませんでした。\n%1\n%2");
// By what the failed save left on disk.
const QString kCannotSave =
    QStringLiteral("ファイルを保存できませんでした。ファイルは元のままです。\n%1\n%2");
const QString kCannotSaveNoFile =
    QStringLiteral("ファイルを保存できませんでした。ファイルは作られていません。\n%1\n%2");
const QString kCannotSaveDamaged = QStringLiteral(
    "ファイルを保存できませんでした。ファイルの内容が壊れている可能性があります。\n%1\n%2");
const QString kRestoreQuestion = QStringLiteral(
    "前回、保存されないまま終了したドキュメントが %1 件あります。復元しますか?\n"
    "復元しない場合、それらの変更は失われます。");
const QString kDamagedSnapshots = QStringLiteral(
    "前回、保存されないまま終了したドキュメントのうち %1 件は、控えのファイルが壊れているため"
    "復元できません。控えのファイルは次の場所に残してあります。\n%2");
const QString kRestored = QStringLiteral("保存されていなかったドキュメントを復元しました。");
const QString kChangedOnDisk = QStringLiteral(
    "%1 は、読み込んだ後にほかのプログラムによって変更されています。\n上書きしますか?");
const QString kSaveInterrupted = QStringLiteral(
    "前回、保存の途中でプログラムが終了しました。次のファイルを保存する前の内容に戻しました。\n%1");
const QString kSaveNotPutBack = QStringLiteral(
    "前回、%1 の保存の途中でプログラムが終了しました。そのあとファイルが変更されたか、"
    "別のファイルに置き換えられているため、ファイルはそのままにしてあります。\n"
    "保存する前の内容は次のファイルに残してあります。このエディタで開いて取り出せます"
    "(不要になったら削除してください)。\n%2");
const QString kSaveNotPutBackKept = QStringLiteral(
    "前回、%1 の保存の途中でプログラムが終了しました。そのあとファイルが変更されたか、"
    "別のファイルに置き換えられているため、ファイルはそのままにしてあります。\n"
    "保存する前の内容は %2 に控えてありますが、取り出せませんでした"
    "(空き容量を確かめてください)。次回の起動時にもう一度取り出します。");
const QString kCannotEncodeOffer = QStringLiteral(
    "次の文字は %1 で保存できません: %2\nファイルは元のままです。"
    "すべての文字を保存できるエンコーディングを選ぶと、そのエンコーディングで保存します。");
// What the open dialog offers first: the detection.
const QString kAutomatic = QStringLiteral("自動判別");
const QString kReopened = QStringLiteral("ドキュメントを %1 として読み込み直しました。");
const QString kReading = QStringLiteral("ドキュメントを読み込んでいます… %1%");
const QString kReadingStopped = QStringLiteral("ドキュメントの読み込みを中止しました。");
const QString kDamaged = QStringLiteral(
    "このファイルには %2 として読めないバイトが含まれています(破損したファイルか、"
    "バイナリファイルの可能性があります)。\n%1\n読めないバイトは保存してもそのまま残ります。");

// The document in the colours of its language: by its title's type, or by its first characters
// where the title has none.
void colourByType(TextForm* form) {
    const QString typePart = FileType::FileTypePart(form->Dialog.FileTitle);
    const QString start = form->TextErea->document()->begin().text().left(256);
    form->TextErea->SetLanguage(syntax::languageOf(typePart, start));
}

void warn(Workspace& workspace, QWidget* parent, const QString& text) {
    workspace.prompter().message(parent, text, kWarningTitle, Prompter::Icon::Exclamation,
                                 Prompter::Buttons::Ok);
}

// A web page read as the browser reads it: the encoding its own <meta charset> declares in its
// first bytes goes before the statistical guess (a byte order mark before both), when the page
// decodes in it and the editor writes it.
void preferDeclaredEncoding(TextForm* form, const QString& typePart) {
    const QString type = typePart.toLower();
    if (type != QLatin1String("html") && type != QLatin1String("htm")) {
        return;
    }
    fileio::Reader reader;
    QByteArray start;
    QString error;
    if (!reader.open(form->Dialog.FileName, &error) || !reader.read(&start, 1024, &error)) {
        return;
    }
    const QByteArray codec = htmlcharset::codecOf(htmlcharset::metaCharset(start));
    if (codec == "UTF-8" || codec == "Shift_JIS" || codec == "EUC-JP" || codec == "ISO-2022-JP") {
        form->TextErea->File().PreferNextIn(codec);
    }
}

// Steps 4 to 9 of the open command, after the dialog or with a path from the command line.
bool openInto(Workspace& workspace, TextForm* form, int tabSerial) {
    const QPointer<TextForm> guard(form);
    CommonDialog& dialog = form->Dialog;
    workspace.registerDocument(form, QStringLiteral("Tab:%1").arg(tabSerial), dialog.FileTitle);
    const QString typePart = FileType::FileTypePart(dialog.FileTitle);
    RichTextControl::FileResult read;
    // A large file shows its first screenful while the rest goes in.
    bool shown = false;
    const auto progress = [&](int percent) {
        if (!shown) {
            workspace.showDocument(form);
            shown = true;
        }
        workspace.setPanel(5, kReading.arg(percent));
    };
    // The encoding chosen in the open dialog, if one was: the detection is not asked.
    const QStringList& readable = FileControl::ReadableEncodings();
    const bool chosen = dialog.Encoding > 0 && dialog.Encoding <= readable.size() &&
                        FileType::readMode(typePart) != FileType::ReadMode::RichText;
    if (chosen) {
        form->TextErea->File().ReadNextIn(readable[dialog.Encoding - 1].toLatin1());
    }
    switch (FileType::readMode(typePart)) {
        case FileType::ReadMode::RichText:
            read = form->TextErea->FillFromFile(dialog.FileName, 0);
            break;
        case FileType::ReadMode::PlainText:
            if (!chosen) {
                preferDeclaredEncoding(form, typePart);
            }
            read = form->TextErea->FillFromFile(dialog.FileName, 1, progress);
            break;
        case FileType::ReadMode::LineByLine:
            read = form->TextErea->FillFromFileLineByLine(dialog.FileName, progress);
            break;
    }
    if (!guard) {
        // Closed while it was being read.
        workspace.setPanel(5, kReadingStopped);
        return false;
    }
    if (!read.ok) {
        // A half-open document must not stay bound to the file: a later save would overwrite it
        // with what was read so far.
        const QString path = QDir::toNativeSeparators(dialog.FileName);
        form->Unregister();
        form->close();
        warn(workspace, nullptr, kCannotOpen.arg(path, read.error));
        return false;
    }
    workspace.setPanel(5, kOpened);
    form->TextErea->SetLineNumbers(FileType::isCode(typePart));
    colourByType(form);
    workspace.setCommandChecked(QStringLiteral("LineNumbers"), form->TextErea->LineNumbers());
    if (!shown) {
        workspace.showDocument(form);
    }
    form->MarkSaved();
    form->TextChange = kUnchanged;
    workspace.fileFormatChanged();
    workspace.noteRecentFile(dialog.FileName);
    if (read.damaged) {
        warn(workspace, form,
             kDamaged.arg(QDir::toNativeSeparators(dialog.FileName),
                          QString::fromLatin1(form->TextErea->File().PlainFormat.codec)));
        // The box took the focus: back to the text the user came for.
        form->TextErea->setFocus();
    }
    return true;
}

// Writes the document to its dialog's file in the mode of its title; reports a failure. sameFile:
// the file is the one the document was read from or last written to (not a new name), which must
// still be there as that file; if another program changed it since, the user is asked first.
bool writeDocument(Workspace& workspace, TextForm* form, bool sameFile) {
    const CommonDialog& dialog = form->Dialog;
    const QString typePart = FileType::FileTypePart(dialog.FileTitle);
    fileio::FileStamp known = sameFile ? form->TextErea->File().OnDisk : fileio::FileStamp();
    const fileio::FileStamp now = fileio::stampOfTarget(dialog.FileName);
    if (known.size >= 0 && now.size >= 0) {
        const bool same = now.device == known.device && now.inode == known.inode;
        // Written in place by another program, or replaced by another file of the user's own
        // (as editors save): the user decides. Anything else in its place (a link, another's
        // file) is refused by the writer.
        const bool replacedByOwn = !same && fileio::isOwnRegularFile(dialog.FileName);
        const bool changed =
            (same && (now.size != known.size || now.modifiedNs != known.modifiedNs)) ||
            replacedByOwn;
        if (changed &&
            workspace.prompter().message(
                form, kChangedOnDisk.arg(QDir::toNativeSeparators(dialog.FileName)), kConfirmTitle,
                Prompter::Icon::Question, Prompter::Buttons::YesNoKeep) != Prompter::Answer::Yes) {
            return false;
        }
        if (replacedByOwn) {
            known = now;
        }
    }
    // A title without a dot is plain text, as it was read.
    const int type = FileType::writesRichText(typePart) ? 0 : 1;
    RichTextControl::FileResult written = form->TextErea->SaveFile(dialog.FileName, type, &known);
    // Characters the file's encoding cannot hold: nothing was written, and the way out is an
    // encoding that holds every character, if the user takes it.
    while (!written.ok && !written.unencodable.isEmpty()) {
        int chosen = 0;
        QStringList names;
        for (const FileControl::SaveEncoding& choice :
             FileControl::SaveEncodings().first(FileControl::kUnicodeEncodings)) {
            names << choice.name;
        }
        const QString codec = QString::fromLatin1(form->TextErea->File().PlainFormat.codec);
        if (!workspace.prompter().chooseItem(form,
                                             kCannotEncodeOffer.arg(codec, written.unencodable),
                                             kWarningTitle, names, &chosen)) {
            return false;
        }
        form->TextErea->File().ChangeEncoding(FileControl::SaveEncodings()[chosen].codec,
                                              FileControl::SaveEncodings()[chosen].bom);
        written = form->TextErea->SaveFile(dialog.FileName, type, &known);
    }
    workspace.fileFormatChanged();
    if (written.ok) {
        workspace.noteRecentFile(dialog.FileName);
    } else {
        const QString& text = written.outcome == fileio::Outcome::Missing   ? kCannotSaveNoFile
                              : written.outcome == fileio::Outcome::Damaged ? kCannotSaveDamaged
                                                                            : kCannotSave;
        warn(workspace, form, text.arg(QDir::toNativeSeparators(dialog.FileName), written.error));
    }
    return written.ok;
}

// The caption of the next untitled document: its serial, raised past any caption in use.
QString nextUntitledCaption(Workspace& workspace) {
    for (;;) {
        const QString caption = QStringLiteral("新規(%1)").arg(workspace.raiseUntitledSerial());
        if (!workspace.captionInUse(caption)) {
            return caption;
        }
    }
}

// The numbers of the restored untitled documents are in use: the next new document's comes
// after them all.
void coverRestoredSerials(Workspace& workspace, const QList<Recovery::Snapshot>& snapshots) {
    static const QRegularExpression untitled(QStringLiteral("^新規\\((\\d{1,9})\\)$"));
    for (const Recovery::Snapshot& snapshot : snapshots) {
        const QRegularExpressionMatch number = untitled.match(snapshot.caption);
        if (snapshot.fileName.isEmpty() && number.hasMatch()) {
            workspace.coverUntitledSerial(number.captured(1).toInt());
        }
    }
}

// A restored untitled document keeps its caption unless an open one has it.
QString restoredCaption(Workspace& workspace, const Recovery::Snapshot& snapshot) {
    return snapshot.fileName.isEmpty() && workspace.captionInUse(snapshot.caption)
               ? nextUntitledCaption(workspace)
               : snapshot.caption;
}

void markSaved(TextForm* form) {
    form->MarkSaved();
    form->TextChange = kUnchanged;
}
}  // namespace

namespace FileControl {

void NewDocument(Workspace& workspace) {
    TextForm* form = workspace.createDocumentWindow();
    // Lets pending events run once before the serials are taken. User input waits, so that a
    // second click cannot start another command inside this one.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const int tabSerial = workspace.raiseTabSerial();
    const QString key = QStringLiteral("Tab:%1").arg(tabSerial);
    workspace.registerDocument(form, key, nextUntitledCaption(workspace));
    workspace.showDocument(form);
    workspace.setPanel(5, kCreated);
}

void OpenDocumentFile(Workspace& workspace) {
    const QPointer<TextForm> before = workspace.activeDocument();
    TextForm* form = workspace.createDocumentWindow();
    const int tabSerial = workspace.raiseTabSerial();
    form->Dialog.DialogTitle = kOpenTitle;
    form->Dialog.Filter = FileType::OpenFilter;
    form->Dialog.Encodings = QStringList{kAutomatic} + ReadableEncodings();
    if (!form->Dialog.ShowFileOpen()) {
        // Never registered; the serial stays used. The window that goes would hand the
        // activation to the first document: the one that was active takes it back.
        delete form;
        if (before) {
            workspace.showDocument(before);
        }
        return;
    }
    openInto(workspace, form, tabSerial);
}

bool OpenPath(Workspace& workspace, const QString& path, int line) {
    TextForm* form = workspace.createDocumentWindow();
    const QPointer<TextForm> guard(form);
    const int tabSerial = workspace.raiseTabSerial();
    const QFileInfo info(path);
    form->Dialog.FileName = info.absoluteFilePath();
    form->Dialog.FileTitle = info.fileName();
    if (!openInto(workspace, form, tabSerial)) {
        return false;
    }
    if (line > 0 && guard) {
        RichTextControl* text = form->TextErea;
        const QTextDocument& document = *text->document();
        const int last = positions::paragraphCount(document) - 1;
        text->SetSelStart(positions::toProgram(
            document, positions::paragraphStart(document, std::min(line - 1, last))));
    }
    return true;
}

const QList<SaveEncoding>& SaveEncodings() {
    static const QList<SaveEncoding> encodings{
        {QStringLiteral("UTF-8"), QStringLiteral("UTF-8"), "UTF-8", false},
        {QStringLiteral("UTF-8 (BOM 付き)"), QStringLiteral("UTF-8 BOM"), "UTF-8", true},
        {QStringLiteral("UTF-16 LE (BOM 付き)"), QStringLiteral("UTF-16 LE BOM"), "UTF-16LE", true},
        {QStringLiteral("UTF-16 BE (BOM 付き)"), QStringLiteral("UTF-16 BE BOM"), "UTF-16BE", true},
        {QStringLiteral("Shift_JIS"), QStringLiteral("Shift_JIS"), "Shift_JIS", false},
        {QStringLiteral("EUC-JP"), QStringLiteral("EUC-JP"), "EUC-JP", false},
        {QStringLiteral("ISO-2022-JP (JIS)"), QStringLiteral("ISO-2022-JP (JIS)"), "ISO-2022-JP",
         false},
    };
    return encodings;
}

const QStringList& ReadableEncodings() {
    static const QStringList codecs{"UTF-8",     "UTF-16LE", "UTF-16BE",
                                    "Shift_JIS", "EUC-JP",   "ISO-2022-JP"};
    return codecs;
}

void ReopenIn(Workspace& workspace, const QByteArray& codec) {
    TextForm* form = workspace.activeDocument();
    const FileType::ReadMode mode =
        FileType::readMode(FileType::FileTypePart(form ? form->Dialog.FileTitle : QString()));
    if (!form || form->Dialog.FileName.isEmpty() || mode == FileType::ReadMode::RichText) {
        workspace.prompter().beep();
        return;
    }
    if (!ConfirmDiscard(workspace)) {
        return;
    }
    const QPointer<TextForm> guard(form);
    const QString path = form->Dialog.FileName;
    form->TextErea->File().ReadNextIn(codec);
    const auto progress = [&workspace](int percent) {
        workspace.setPanel(5, kReading.arg(percent));
    };
    const RichTextControl::FileResult read =
        mode == FileType::ReadMode::LineByLine
            ? form->TextErea->FillFromFileLineByLine(path, progress)
            : form->TextErea->FillFromFile(path, 1, progress);
    if (!guard) {
        return;
    }
    if (!read.ok) {
        warn(workspace, form, kCannotOpen.arg(QDir::toNativeSeparators(path), read.error));
        return;
    }
    markSaved(form);
    workspace.fileFormatChanged();
    workspace.setPanel(5, kReopened.arg(QString::fromLatin1(codec)));
    if (read.damaged) {
        warn(workspace, form,
             kDamaged.arg(QDir::toNativeSeparators(path), QString::fromLatin1(codec)));
        form->TextErea->setFocus();
    }
}

void OpenNamed(Workspace& workspace, const QStringList& files, const QList<int>& lines) {
    const QPointer<TextForm> untitled = workspace.activeDocument();
    bool opened = false;
    for (qsizetype i = 0; i < files.size(); ++i) {
        opened = OpenPath(workspace, files[i], lines.value(i)) || opened;
    }
    if (opened && untitled && untitled->Dialog.FileName.isEmpty() &&
        untitled->TextErea->IsEmpty() && untitled->TextChange == kUnchanged) {
        // Its closing is no news: panel 5 keeps what the opening said.
        const QString said = workspace.panel(5);
        untitled->close();
        workspace.setPanel(5, said);
    }
}

void RecoverInterruptedSaves(Workspace& workspace) {
    const fileio::InPlaceRecovery found = fileio::recoverInPlaceWrites();
    if (!found.restored.isEmpty()) {
        QStringList shown;
        for (const QString& path : found.restored) {
            shown << QDir::toNativeSeparators(path);
        }
        workspace.prompter().message(nullptr, kSaveInterrupted.arg(shown.join(u'\n')),
                                     kWarningTitle, Prompter::Icon::Information,
                                     Prompter::Buttons::Ok);
    }
    for (const fileio::InPlaceRecovery::Kept& kept : found.kept) {
        const QString file = QDir::toNativeSeparators(kept.file);
        warn(workspace, nullptr,
             kept.copy.isEmpty()
                 ? kSaveNotPutBackKept.arg(file, QDir::toNativeSeparators(kept.journal))
                 : kSaveNotPutBack.arg(file, QDir::toNativeSeparators(kept.copy)));
    }
}

void RestoreRecovered(Workspace& workspace, Recovery& recovery) {
    const QList<Recovery::Snapshot> found = recovery.takeOrphans();
    if (const QStringList& damaged = recovery.damagedSnapshots(); !damaged.isEmpty()) {
        QStringList shown;
        for (const QString& path : damaged) {
            shown << QDir::toNativeSeparators(path);
        }
        warn(workspace, nullptr, kDamagedSnapshots.arg(damaged.size()).arg(shown.join(u'\n')));
    }
    if (!found.isEmpty() &&
        workspace.prompter().message(nullptr, kRestoreQuestion.arg(found.size()), kConfirmTitle,
                                     Prompter::Icon::Question,
                                     Prompter::Buttons::YesNo) == Prompter::Answer::Yes) {
        coverRestoredSerials(workspace, found);
        for (const Recovery::Snapshot& snapshot : found) {
            TextForm* form = workspace.createDocumentWindow();
            const int tabSerial = workspace.raiseTabSerial();
            form->Dialog.FileName = snapshot.fileName;
            form->Dialog.FileTitle = QFileInfo(snapshot.fileName).fileName();
            workspace.registerDocument(form, QStringLiteral("Tab:%1").arg(tabSerial),
                                       restoredCaption(workspace, snapshot));
            const QPointer<TextForm> guard(form);
            form->TextErea->Restore(snapshot.text, snapshot.rtf, snapshot.format, snapshot.lines,
                                    snapshot.origins);
            if (!guard) {
                continue;
            }
            colourByType(form);
            workspace.showDocument(form);
            form->TextChange = kChanged;
            // Kept in this run's folder before the old one goes.
            form->FlushRecovery();
        }
        workspace.setPanel(5, kRestored);
    }
    recovery.dropOrphans();
}

void SaveDocument(Workspace& workspace) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    if (form->Dialog.FileName.isEmpty()) {
        SaveDocumentAs(workspace);
        return;
    }
    if (!writeDocument(workspace, form, true)) {
        return;
    }
    workspace.setPanel(5, kSaved);
    workspace.prompter().beep();
    markSaved(form);
}

void SaveDocumentAs(Workspace& workspace) {
    TextForm* form = workspace.activeDocument();
    if (!form) {
        return;
    }
    CommonDialog& dialog = form->Dialog;
    const CommonDialog before = dialog;
    dialog.DialogTitle = kSaveTitle;
    dialog.Filter = FileType::SaveFilter;
    // Its own list's entry for the document's type, else its first; never an index left by the
    // open dialog's longer list.
    dialog.FilterIndex =
        FileType::filterFor(FileType::SaveFilter, FileType::FileTypePart(dialog.FileTitle));
    if (!dialog.ShowSave()) {
        return;
    }
    // A name without a dot has no type: it gets the chosen filter's extension.
    if (!dialog.FileTitle.contains(u'.')) {
        const QString extension = FileType::filterExtension(dialog.Filter, dialog.FilterIndex);
        dialog.FileName += extension;
        dialog.FileTitle += extension;
    }
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    if (!writeDocument(workspace, form, dialog.FileName == before.FileName)) {
        // The document keeps its old file: a later save must not go to a name never written.
        dialog.FileName = before.FileName;
        dialog.FileTitle = before.FileTitle;
        return;
    }
    workspace.setPanel(5, kSavedAs);
    markSaved(form);
    colourByType(form);
    workspace.renameDocument(form, dialog.FileTitle);
}

}  // namespace FileControl
