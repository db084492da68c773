#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QWidget;
class Workspace;

// The input support panel: a language chosen in NList lists the snippet files of its template
// folder in NCommand, one file per tick of the timer NS, in the order of a folder listing (by
// name, numbers by value, whatever the locale); a double click, Enter or the list's activation
// (a screen reader's) inserts a snippet at the caret of the active document, line by line.
class InputSupport : public QObject {
    Q_OBJECT
public:
    InputSupport(Workspace& workspace, QWidget* panel, QComboBox* languages, QListWidget* snippets,
                 QTimer* scanTimer, QObject* parent = nullptr);
    ~InputSupport() override;

    // The folder that holds the language folders: "template" beside the executable, or in the
    // installed data folder.
    static QString defaultTemplateRoot();
    void setTemplateRoot(const QString& root) { templateRoot_ = root; }

    // The panel command: flips the check mark of Sien, presses or releases ToolSien, shows or
    // hides the panel and reports it.
    void Sien();
    // A language was chosen in the list of NList.
    void LanguageChosen();
    // One tick of NS: one more name of the listing under way, or the end of it.
    void Tick();
    // A snippet chosen: double-clicked, or activated by Enter or a screen reader.
    void Insert(const QString& name);

    // Names in the order a folder listing shows them.
    static void sortAsListed(QStringList& names);

    // Names taken from the listing under way; 0 when none is.
    int ScanCounter = 0;
    QString LastName;

private:
    QString languageFolder() const;

    Workspace& workspace_;
    QWidget* Picture3;
    QComboBox* NList;
    QListWidget* NCommand;
    QTimer* NS;
    QString templateRoot_;
    // The names of the listing under way still to come.
    QStringList listing_;
};
