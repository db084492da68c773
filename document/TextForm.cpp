#include "document/TextForm.h"

#include <memory>

#include <QCloseEvent>

#include "document/ConfirmDiscard.h"
#include "document/Messages.h"
#include "document/Recovery.h"
#include "document/RichTextControl.h"
#include "document/Workspace.h"
#include "files/rtf/Rtf.h"

using namespace document_texts;

namespace {
const QString kNoWrap = QStringLiteral("100000");
const QString kLockedValue = QStringLiteral("True");
const QString kUnlockedValue = QStringLiteral("False");
const QString kTextDescription =
    QStringLiteral("ドキュメントの本文。F6 でドキュメントリストと入力支援に移ります。");
const QString kInitialLineNum = QStringLiteral("総行数:1/現行数:1");
const QString kCloseQuestion = QStringLiteral("の変更を保存しなくて宜しいでしょうか?");

// Commands that follow whether the document's text is empty.
const QStringList kEnabledWhileText = {QStringLiteral("AllSelected"), QStringLiteral("Clears"),
                                       QStringLiteral("Deletes"),     QStringLiteral("Copys"),
                                       QStringLiteral("Kills"),       QStringLiteral("ToolWrite"),
                                       QStringLiteral("ToolCopy"),    QStringLiteral("ToolKill")};
// Enabled once there is text and left so when it becomes empty again.
const QStringList kEnabledOnceText = {QStringLiteral("Redo"), QStringLiteral("ToolRedo")};
const QStringList kSearchCommands = {QStringLiteral("Searching"), QStringLiteral("SearchOn"),
                                     QStringLiteral("ToolSarch"), QStringLiteral("ToolSarchOn")};
}  // namespace

TextForm::TextForm(Workspace& host, QWidget* parent)
    : QMdiSubWindow(parent),
      TextErea(new RichTextControl(this)),
      Dialog(host.prompter(), this),
      RightTurn([this](const QString& value) {
          // The control ignores a value it cannot use; the field stays as assigned.
          TextErea->SetRightMargin(value.toInt());
      }),
      ChangeLock([this](const QString& value) { TextErea->SetLocked(value == kLockedValue); }),
      TextChange([this](const QString& value) {
          if (activated_) {
              host_.setPanel(2, kPanelChangedPrefix + value);
          }
          scheduleRecovery(value != kUnchanged);
      }),
      LineNum([this](const QString& value) {
          if (activated_) {
              host_.setPanel(3, value);
          }
      }),
      host_(host) {
    setObjectName(QStringLiteral("TextForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Form1"));
    setWidget(TextErea);
    TextErea->setAccessibleDescription(kTextDescription);
    connect(TextErea, &RichTextControl::Change, this, &TextForm::OnTextChange);
    connect(TextErea, &RichTextControl::SelChange, this, &TextForm::OnSelChange);
    connect(TextErea, &RichTextControl::FilesDropped, this,
            [this](const QStringList& paths) { host_.openDropped(paths); });
    recoveryTimer_.setSingleShot(true);
    connect(&recoveryTimer_, &QTimer::timeout, this, &TextForm::writeRecovery);
    Load();
}

void TextForm::SetCaption(const QString& caption) {
    setWindowTitle(caption);
    TextErea->setAccessibleName(caption);
}

void TextForm::Load() {
    TextErea->SetText(QString());
    OnTextChange();
    TextChange = kUnchanged;
    LineNum = kInitialLineNum;
    ChangeLock = kUnlockedValue;
    RightTurn = kNoWrap;
}

void TextForm::OnTextChange() {
    // Lengths first, then only what edits touched: a keystroke in a large document must not copy
    // its text.
    TextChange = TextErea->EqualsReference(textShen) ? kUnchanged : kChanged;
    if (activated_) {
        updateTextCommands(TextErea->IsEmpty());
    }
    TotalLines = TextErea->LineFromPosition(TextErea->TextLength()) + 1;
    updateLineNum();
}

void TextForm::MarkSaved() {
    textShen.assign(*TextErea->document(), TextErea->MarkUnchanged());
}

void TextForm::scheduleRecovery(bool changed) {
    Recovery* recovery = host_.recovery();
    if (!recovery || unregistered_ || tag_.isEmpty()) {
        return;
    }
    if (changed) {
        // The first change since the last snapshot starts the wait and later ones do not move it:
        // while typing goes on, a snapshot is written at least every delayMs() (on a thread of
        // its own, so the typing does not wait for it).
        if (!recoveryTimer_.isActive()) {
            recoveryTimer_.start(recovery->delayMs());
        }
        return;
    }
    recoveryTimer_.stop();
    if (snapshotWritten_) {
        recovery->remove(tag_);
        snapshotWritten_ = false;
    }
}

void TextForm::FlushRecovery() {
    if (recoveryTimer_.isActive()) {
        recoveryTimer_.stop();
        writeRecovery();
    }
}

void TextForm::writeRecovery() {
    Recovery* recovery = host_.recovery();
    // A file still going in is on disk already.
    if (!recovery || unregistered_ || TextChange == kUnchanged || TextErea->Loading()) {
        return;
    }
    Recovery::Snapshot snapshot{
        tag_,
        Caption(),
        Dialog.FileName,
        TextErea->File().PlainFormat,
        QString(),
        QByteArray(),
        TextErea->File().PlainSource(),
        TextErea->LineOrigins(),
    };
    // What the document holds is taken out here (its unchanged blocks shared with the last
    // snapshot's, its formats as runs); the text is joined and the RTF written on the
    // recovery's thread.
    QList<SnapshotText::BlockText> parts = TextErea->SnapshotParts();
    std::shared_ptr<const rtf::Runs> runs;
    if (TextErea->HasFormatting()) {
        runs = std::make_shared<const rtf::Runs>(TextErea->SnapshotRuns());
    }
    auto finish = [parts = std::move(parts), runs,
                   base = TextErea->Font()](Recovery::Snapshot& taken) {
        taken.text = SnapshotText::join(parts);
        if (runs) {
            taken.rtf = rtf::write(*runs, base);
        }
    };
    // Nowhere to write: tried again after the next change; the document itself is untouched.
    QString error;
    snapshotWritten_ = recovery->save(std::move(snapshot), &error, finish) || snapshotWritten_;
}

void TextForm::updateTextCommands(bool empty) {
    for (const QString& name : kEnabledWhileText) {
        host_.setCommandEnabled(name, !empty);
    }
    if (!empty) {
        for (const QString& name : kEnabledOnceText) {
            host_.setCommandEnabled(name, true);
        }
    }
    for (const QString& name : kSearchCommands) {
        host_.setCommandEnabled(name, !empty);
    }
}

void TextForm::OnSelChange() {
    CurrentLine = TextErea->LineFromPosition(TextErea->SelStart()) + 1;
    updateLineNum();
}

void TextForm::updateLineNum() {
    LineNum = QStringLiteral("総行数:%1/現行数:%2").arg(TotalLines).arg(CurrentLine);
}

void TextForm::Activate() {
    if (!activated_) {
        // Until now its state stayed its own: a window that is never shown (a cancelled or a
        // failed open) leaves the shell as the active document had it.
        activated_ = true;
        updateTextCommands(TextErea->IsEmpty());
    }
    host_.selectDocument(this);
    host_.setPanel(1, Caption());
    host_.setPanel(2, kPanelChangedPrefix + TextChange.value());
    host_.setPanel(3, LineNum.value());
    host_.setCommandChecked(QStringLiteral("Locks"), ChangeLock == kLockedValue);
    TextErea->SetRightMargin(RightTurn.value().toInt());
    host_.setCommandChecked(QStringLiteral("ToolBold"), TextErea->SelBold().value_or(false));
    host_.setCommandChecked(QStringLiteral("ToolItalic"), TextErea->SelItalic().value_or(false));
    host_.setCommandChecked(QStringLiteral("ToolUnderLine"),
                            TextErea->SelUnderline().value_or(false));
    host_.setCommandEnabled(QStringLiteral("ToolWrite"), !Dialog.FileName.isEmpty());
    TextErea->SetSelFontName(Dialog.FontName.isEmpty() ? TextErea->Font().family()
                                                       : Dialog.FontName);
    TextErea->SetSelFontSize(Dialog.FontSize);
    host_.setCommandChecked(QStringLiteral("RightTurn"), RightTurn.value() != kNoWrap);
    host_.setCommandChecked(QStringLiteral("LineNumbers"), TextErea->LineNumbers());
    host_.setCommandChecked(QStringLiteral("SyntaxColours"), TextErea->Colours());
    host_.setCommandChecked(QStringLiteral("Blanks"), TextErea->BlanksShown());
}

bool TextForm::ConfirmClose() {
    return TextChange == kUnchanged || AskDiscardChanges(host_, this, Caption() + kCloseQuestion);
}

void TextForm::Unregister() {
    if (unregistered_) {
        return;
    }
    // Closed: saved, or its changes given up.
    scheduleRecovery(false);
    unregistered_ = true;
    host_.unregisterDocument(tag_);
}

bool TextForm::QueryUnload() {
    if (!unregistered_ && !ConfirmClose()) {
        return false;
    }
    Unregister();
    return true;
}

void TextForm::closeEvent(QCloseEvent* event) {
    if (!QueryUnload()) {
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
