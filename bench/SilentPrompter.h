#pragma once

#include <QString>

#include "platform/Prompter.h"

// Answers every question at once (OK, or No), so that a warning never stops a timed run.
class SilentPrompter final : public Prompter {
public:
    // The last message "shown", for a benchmark to say why a run failed.
    QString last;
    Answer message(QWidget*, const QString& text, const QString&, Icon, Buttons buttons) override {
        last = text;
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    bool openFile(QWidget*, FileRequest&) override { return false; }
    bool saveFile(QWidget*, FileRequest&) override { return false; }
    bool chooseFont(QWidget*, FontRequest&) override { return false; }
    bool chooseItem(QWidget*, const QString&, const QString&, const QStringList&, int*) override {
        return false;
    }
    bool askNumber(QWidget*, const QString&, const QString&, int, int, int*) override {
        return false;
    }
    bool choosePrinter(QWidget*, QPrinter&) override { return false; }
    void showModal(QDialog&) override {}
    void beep() override {}
};
