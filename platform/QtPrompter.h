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
    bool choosePrinter(QWidget* parent, QPrinter& printer) override;
    void showModal(QDialog& dialog) override;
    void beep() override;
};

// "Desc|*.a;*.b|All|*.*|" -> {"Desc (*.a *.b)", "All (*.*)"}, the form QFileDialog understands.
QStringList qtNameFilters(const QString& filter);
