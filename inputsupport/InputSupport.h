#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QComboBox;
class QDirIterator;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QWidget;
class Workspace;

// The input support panel: a language chosen in NList lists the snippet files of its template
// folder in NCommand, one file per tick of the timer NS; a double click inserts a snippet at the
// caret of the active document, line by line.
class InputSupport : public QObject {
    Q_OBJECT
public:
    InputSupport(Workspace& workspace, QWidget* panel, QComboBox* languages, QListWidget* snippets,
                 QTimer* scanTimer, QObject* parent = nullptr);
    ~InputSupport() override;

    // The folder that holds the language folders: "template" beside the executable.
    static QString defaultTemplateRoot();
    void setTemplateRoot(const QString& root) { templateRoot_ = root; }

    // The panel command: flips the check mark of Sien, presses or releases ToolSien, shows or
    // hides the panel and reports it.
    void Sien();
    // A language was chosen in the list of NList.
    void LanguageChosen();
    // One tick of NS: one more name of the listing under way, or the end of it.
    void Tick();
    // A double click on a snippet.
    void Insert(const QString& name);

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
    std::unique_ptr<QDirIterator> listing_;
};
