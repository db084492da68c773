#pragma once

#include "platform/Prompter.h"

// The real dialogs of Qt.
class QtPrompter final : public Prompter {
public:
    Answer message(QWidget* parent, const QString& text, const QString& title, Icon icon,
                   Buttons buttons) override;
    bool openFile(QWidget* parent, FileRequest& request) override;
    bool saveFile(QWidget* parent, FileRequest& request) override;
    bool chooseFont(QWidget* parent, FontRequest& request) override;
    bool askNumber(QWidget* parent, const QString& text, const QString& title, int minimum,
                   int maximum, int* value) override;
    bool chooseItem(QWidget* parent, const QString& text, const QString& title,
                    const QStringList& items, int* chosen) override;
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    void showModal(QDialog& dialog) override;
    void beep() override;
};

class QFileDialog;

// "Desc|*.a;*.b|All|*.*|" -> {"Desc (*.a *.b)", "All (*)"}, the form QFileDialog understands;
// "*.*" matches every file, also a name without a dot, as it does on Windows.
QStringList qtNameFilters(const QString& filter);

// A file dialog set up for the request: its filters shown by their descriptions alone (which
// already name their patterns), the request's filter selected, its path chosen.
void setUpFileDialog(QFileDialog& dialog, const Prompter::FileRequest& request, bool save);
