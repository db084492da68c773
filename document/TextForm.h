#pragma once

#include <QMdiSubWindow>
#include <QString>
#include <QTimer>

#include "document/SavedText.h"
#include "document/StateField.h"
#include "files/CommonDialog.h"

class RichTextControl;
class Workspace;

// The window of one document: its rich text control, its own common dialog, the text as last
// opened or saved, the line counts and the four state fields whose hooks mirror the document into
// the status bar and the control.
class TextForm : public QMdiSubWindow {
    Q_OBJECT
public:
    explicit TextForm(Workspace& host, QWidget* parent = nullptr);

    Workspace& host() const { return host_; }

    // The document key, kept for life.
    const QString& Tag() const { return tag_; }
    void SetTag(const QString& key) { tag_ = key; }
    QString Caption() const { return windowTitle(); }
    // The window's title, and the name a screen reader gives its text.
    void SetCaption(const QString& caption);

    // Runs when the window becomes the active document.
    void Activate();

    // The close request: asks about unsaved changes and, when the window may close, takes the
    // document out of the registry. Every close of the window runs it once.
    bool QueryUnload();
    // The question alone, with its warning on refusal.
    bool ConfirmClose();
    // Removes the document from the registry and lets the window close without asking again.
    void Unregister();

    // textShen becomes the current text: after an open or a save.
    void MarkSaved();

    // Unsaved changes go to the host's recovery folder a little after the last change, and their
    // snapshot goes when the document is saved or closed. This writes a pending one at once.
    void FlushRecovery();

    RichTextControl* const TextErea;
    CommonDialog Dialog;
    // The text as last opened or saved, kept as a line hash each.
    SavedText textShen;
    // Where an empty document stands: one line, the caret on it. (Some changes, as an input
    // method's preedit, move no caret and leave the current line as it was.)
    int TotalLines = 1;
    int CurrentLine = 1;

    StateField RightTurn;
    StateField ChangeLock;
    StateField TextChange;
    StateField LineNum;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Load();
    void OnTextChange();
    void OnSelChange();
    void updateLineNum();
    void updateTextCommands(bool empty);
    void scheduleRecovery(bool changed);
    void writeRecovery();

    Workspace& host_;
    QString tag_;
    bool unregistered_ = false;
    // The window has been the active document once: from then on its hooks write to the
    // shell's panels and commands.
    bool activated_ = false;
    QTimer recoveryTimer_;
    bool snapshotWritten_ = false;
};
