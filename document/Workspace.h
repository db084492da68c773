#pragma once

#include <QStringList>

#include <QString>

class Prompter;
class Recovery;
class TextForm;

// What the document windows and the command subsystems may ask of the main window, and nothing
// more. Main implements it. Commands are addressed by the names of their menu items and toolbar
// keys, which are distinct ("Redo" is the menu item, "ToolRedo" the button).
class Workspace {
public:
    virtual ~Workspace() = default;

    // The active child window, looked up afresh on every call; nullptr when none is open.
    virtual TextForm* activeDocument() const = 0;

    // Status bar panels 1 to 5.
    virtual void setPanel(int number, const QString& text) = 0;
    virtual QString panel(int number) const = 0;

    virtual Prompter& prompter() = 0;
    // Where unsaved work is kept until it is saved; nullptr for none.
    virtual Recovery* recovery() const { return nullptr; }

    // Menu items and toolbar buttons by name: enabled, shown, and check mark or pressed state.
    virtual void setCommandEnabled(const QString& name, bool enabled) = 0;
    virtual bool isCommandEnabled(const QString& name) const = 0;
    virtual void setCommandChecked(const QString& name, bool checked) = 0;
    virtual bool isCommandChecked(const QString& name) const = 0;

    // The registry: a new document window, not yet registered; the two serials; registration in
    // the tab strip, the key list, the document list and the collection; showing (which activates
    // it); renaming; the activation's selection of its tab and key-list row; removal.
    virtual TextForm* createDocumentWindow() = 0;
    virtual int raiseTabSerial() = 0;
    virtual int raiseUntitledSerial() = 0;
    // Raises the untitled serial to at least serial (the number of a restored untitled document).
    virtual void coverUntitledSerial(int serial) = 0;
    // Whether an open document has that caption.
    virtual bool captionInUse(const QString& caption) const = 0;
    virtual void registerDocument(TextForm* form, const QString& key, const QString& caption) = 0;
    virtual void showDocument(TextForm* form) = 0;
    virtual void renameDocument(TextForm* form, const QString& caption) = 0;
    virtual void selectDocument(TextForm* form) = 0;
    virtual void unregisterDocument(const QString& key) = 0;

    // Files dropped onto the window or a document's text: each opens as the open command opens
    // a file.
    virtual void openDropped(const QStringList& paths) = 0;
    // What the active document's file is written as (encoding, line endings) may have changed:
    // opened, saved, reopened.
    virtual void fileFormatChanged() {}
    // A file was opened or saved: it heads the list of recent files.
    virtual void noteRecentFile(const QString&) {}
};
