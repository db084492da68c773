/*
 * Puts the program's questions on the screen as modal Qt dialogs and turns what the user did into
 * the caller's terms. File, font, item and number answers go back through the request or pointer
 * passed in, written only once the dialog was accepted. Opening and saving share one path: the
 * filter string is converted, the dialog set up from the request, run and read back. Messages,
 * item lists and number questions first look whether the process is ending, and then answer
 * without showing anything.
 */
#include "platform/QtPrompter.h"

#include <algorithm>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/EndSignals.h"
#include "platform/FontDialog.h"

QStringList qtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(u'|');
    QStringList result;
    // The closing bar leaves an empty last part: "Text|*.txt|" splits into three, and the bound
    // stops the loop after the pair at 0.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() && parts[i + 1].isEmpty()) {
            continue;
        }
        QString patterns = parts[i + 1];
        patterns.replace(u';', u' ');
        if (patterns == QStringLiteral("*.*")) {
            patterns = QStringLiteral("*");
        }
        result << parts[i] + QStringLiteral(" (") + patterns + u')';
    }
    return result;
}

Prompter::Answer QtPrompter::message(QWidget* parent, const QString& text, const QString& title,
                                     Icon icon, Buttons buttons) {
    // The program is ending: nobody is there to answer (what is unsaved stays for recovery).
    if (endRequested()) {
        // A question counts as answered No, so nothing that needs a Yes goes ahead.
        return buttons == Buttons::Ok ? Answer::Ok : Answer::No;
    }
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    switch (icon) {
        case Icon::None:
            box.setIcon(QMessageBox::NoIcon);
            break;
        case Icon::Question:
            box.setIcon(QMessageBox::Question);
            break;
        case Icon::Exclamation:
            box.setIcon(QMessageBox::Warning);
            break;
        case Icon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case Icon::Critical:
            box.setIcon(QMessageBox::Critical);
            break;
    }
    if (buttons != Buttons::Ok) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(buttons == Buttons::YesNoKeep ? QMessageBox::No : QMessageBox::Yes);
        // Esc and the frame's close button count as No here, the one button with that role.
        return box.exec() == QMessageBox::Yes ? Answer::Yes : Answer::No;
    }
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return Answer::Ok;
}

void setUpFileDialog(QFileDialog& dialog, const Prompter::FileRequest& request, bool save) {
    dialog.setWindowTitle(request.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving may name a new file; opening takes only one that exists.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The descriptions name their patterns already ("テキストドキュメント(*.txt)").
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    const QStringList filters = qtNameFilters(request.filter);
    dialog.setNameFilters(filters);
    // An index outside the list is passed over, leaving the dialog's own preselection.
    if (request.filterIndex >= 0 && request.filterIndex < filters.size()) {
        dialog.selectNameFilter(filters[request.filterIndex]);
    }
    if (!request.path.isEmpty()) {
        dialog.selectFile(request.path);
    }
    // The encoding to read the file in, below the file type (in Qt's own dialog: a desktop's
    // native one takes no widget).
    if (!request.encodings.isEmpty()) {
        // Must come before layout() is asked for: the grid belongs to Qt's own widgets.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
            auto* label = new QLabel(QStringLiteral("エンコーディング(&E):"), &dialog);
            auto* encodings = new QComboBox(&dialog);
            // runFileDialog finds the box again by this name.
            encodings->setObjectName(QStringLiteral("Encoding"));
            encodings->addItems(request.encodings);
            // With three encodings, a request for 7 preselects 2 and one for -1 preselects 0; the
            // list is not empty here, so the upper bound is at least 0.
            encodings->setCurrentIndex(
                std::clamp(request.encoding, 0, int(request.encodings.size()) - 1));
            label->setBuddy(encodings);
            // Read once, before anything is added: the label itself makes the grid a row longer,
            // and both widgets belong in the same row.
            const int row = grid->rowCount();
            grid->addWidget(label, row, 0);
            grid->addWidget(encodings, row, 1);
        }
    }
}

namespace {
bool runFileDialog(QWidget* parent, Prompter::FileRequest& request, bool save) {
    QFileDialog dialog(parent);
    setUpFileDialog(dialog, request, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return false;
    }
    request.path = dialog.selectedFiles().constFirst();
    request.filterIndex =
        static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
    // Present only when the request offered encodings; otherwise its encoding stays as it was.
    if (const auto* encodings = dialog.findChild<QComboBox*>(QStringLiteral("Encoding"))) {
        request.encoding = encodings->currentIndex();
    }
    return true;
}
}  // namespace

bool QtPrompter::openFile(QWidget* parent, FileRequest& request) {
    return runFileDialog(parent, request, false);
}

bool QtPrompter::saveFile(QWidget* parent, FileRequest& request) {
    return runFileDialog(parent, request, true);
}

bool QtPrompter::chooseItem(QWidget* parent, const QString& text, const QString& title,
                            const QStringList& items, int* chosen) {
    // An empty list has nothing to choose, and first() below needs an item.
    if (endRequested() || items.isEmpty()) {
        return false;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(false);
    // An index outside the list preselects the first item.
    dialog.setTextValue(items.value(*chosen, items.first()));
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    *chosen = int(items.indexOf(dialog.textValue()));
    return *chosen >= 0;
}

bool QtPrompter::askNumber(QWidget* parent, const QString& text, const QString& title, int minimum,
                           int maximum, int* value) {
    if (endRequested()) {
        return false;
    }
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(text);
    dialog.setInputMode(QInputDialog::IntInput);
    // The range goes in before the value, which the dialog limits to the range it has at that
    // moment.
    dialog.setIntRange(minimum, maximum);
    // For 1 to 50, a value of 80 starts at 50; minimum must not exceed maximum.
    dialog.setIntValue(std::clamp(*value, minimum, maximum));
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    *value = dialog.intValue();
    return true;
}

bool QtPrompter::chooseFont(QWidget* parent, FontRequest& request) {
    FontDialog dialog(request, parent);
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    request = dialog.result();
    return true;
}

bool QtPrompter::choosePrinter(QWidget* parent, QPrinter& printer) {
    // The dialog works on the caller's printer directly, so the choices need no copying back.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Blocks until the dialog is closed; its result is dropped, and the caller keeps ownership.
void QtPrompter::showModal(QDialog& dialog) {
    dialog.exec();
}

void QtPrompter::beep() {
    QApplication::beep();
}
