#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QDialog;
class QPrinter;
class QWidget;

// Every question, warning, file dialog, font dialog and printer dialog, and the system beep, goes
// through this interface. The application installs QtPrompter; tests install a scripted one that
// records what was asked and answers from a queue, so no test ever blocks on a modal dialog.
class Prompter {
public:
    enum class Icon { None, Question, Exclamation, Information, Critical };
    // YesNoKeep: Yes and No, No the default (Enter): for a question whose Yes drops the user's
    // work.
    enum class Buttons { Ok, YesNo, YesNoKeep };
    enum class Answer { Ok, Yes, No };

    struct FileRequest {
        QString title;
        // Pairs of description and pattern list, each part followed by "|", e.g.
        // "Text(*.txt)|*.txt|All(*.*)|*.*|".
        QString filter;
        // Index of the preselected pair; updated to the pair the user chose.
        int filterIndex = 0;
        // Preselected path; updated to the chosen path.
        QString path;
        // Choices offered beside the name (the encodings a file is read in), the first the
        // default; none: no such choice. encoding is updated to the one chosen.
        QStringList encodings = {};
        int encoding = 0;
    };

    struct FontRequest {
        QString name;
        double size = 10;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strikethru = false;
        QColor color = Qt::black;
        int flags = 0;
    };

    virtual ~Prompter() = default;

    virtual Answer message(QWidget* parent, const QString& text, const QString& title, Icon icon,
                           Buttons buttons) = 0;
    // Each returns false when the user cancels; the request then keeps its values.
    virtual bool openFile(QWidget* parent, FileRequest& request) = 0;
    virtual bool saveFile(QWidget* parent, FileRequest& request) = 0;
    virtual bool chooseFont(QWidget* parent, FontRequest& request) = 0;
    // One of items, *chosen preselected and set to the one taken; false when the user cancels.
    virtual bool chooseItem(QWidget* parent, const QString& text, const QString& title,
                            const QStringList& items, int* chosen) = 0;
    // A whole number from minimum to maximum, *value preselected and set to the one given; false
    // when the user cancels.
    virtual bool askNumber(QWidget* parent, const QString& text, const QString& title, int minimum,
                           int maximum, int* value) = 0;
    virtual bool choosePrinter(QWidget* parent, QPrinter& printer) = 0;
    // Shows a modal window of the program's own (the about box) until the user closes it.
    virtual void showModal(QDialog& dialog) = 0;
    virtual void beep() = 0;
};
