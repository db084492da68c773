#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <functional>

#include "platform/Prompter.h"

// Records every question and dialog and answers from queues, so no test blocks on a modal dialog.
class ScriptedPrompter final : public Prompter {
public:
    struct Asked {
        QString kind;  // "message", "open", "save", "font", "item", "printer", "modal"
        QString text;
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        // For a file dialog: the filter it was shown with.
        int filterIndex = -1;
        // For a choice: the items offered; for a file dialog, the encodings.
        QStringList items{};
    };

    // Answers for Yes/No questions, in order; an unexpected question is answered No.
    QQueue<Answer> answers;
    // Paths for the file dialogs, in order; an empty string or none left cancels.
    QQueue<QString> files;
    // The filters chosen in the file dialogs, in order; none: the one they were shown with.
    QQueue<int> filters;
    // The encodings chosen in the file dialogs that offer them, in order; none: the default.
    QQueue<int> encodings;
    // The items taken in the choices, by their texts, in order; an empty string or none left
    // cancels.
    QQueue<QString> items;
    // The numbers given when one is asked for, in order; none left cancels.
    QQueue<int> numbers;
    // Runs on each font request; returns false to cancel. Empty: cancel.
    std::function<bool(FontRequest&)> font;
    std::function<bool(QPrinter&)> printer;

    QList<Asked> asked;
    int beeps = 0;

    Answer message(QWidget*, const QString& text, const QString& title, Icon icon,
                   Buttons buttons) override;
    bool openFile(QWidget*, FileRequest& request) override;
    bool saveFile(QWidget*, FileRequest& request) override;
    bool chooseFont(QWidget*, FontRequest& request) override;
    bool chooseItem(QWidget*, const QString& text, const QString& title, const QStringList& items,
                    int* chosen) override;
    bool askNumber(QWidget*, const QString& text, const QString& title, int minimum, int maximum,
                   int* value) override;
    bool choosePrinter(QWidget*, QPrinter& printer) override;
    void showModal(QDialog& dialog) override;
    void beep() override { ++beeps; }

    // The texts asked, in order.
    QStringList texts() const;
    void reset();

private:
    bool file(const QString& kind, FileRequest& request);
};
