/*
 * Answers each prompt on the spot with what the test queued beforehand. A prompt is logged in
 * `asked` before an answer is looked for, so a cancelled one is on record as well. Opening and
 * saving share file() and so draw on one queue of paths, while fonts and printers go to callbacks.
 * With nothing queued or set, a choice is refused.
 */
#include "ScriptedPrompter.h"

#include <QDialog>
#include <algorithm>

Prompter::Answer ScriptedPrompter::message(QWidget*, const QString& text, const QString& title,
                                           Icon icon, Buttons buttons) {
    asked.append({QStringLiteral("message"), text, title, icon, buttons});
    // A box with only an OK button takes nothing from the queue, so a test queues answers for the
    // others alone.
    if (buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    return answers.isEmpty() ? Answer::No : answers.dequeue();
}

bool ScriptedPrompter::file(const QString& kind, FileRequest& request) {
    asked.append({kind, request.filter, request.title, Icon::None, Buttons::Ok, request.filterIndex,
                  request.encodings});
    const QString path = files.isEmpty() ? QString() : files.dequeue();
    // Cancelling leaves before the filters and encodings are touched, so those stay queued for the
    // next dialog that is accepted.
    if (path.isEmpty()) {
        return false;
    }
    request.path = path;
    if (!filters.isEmpty()) {
        request.filterIndex = filters.dequeue();
    }
    if (!request.encodings.isEmpty() && !encodings.isEmpty()) {
        request.encoding = encodings.dequeue();
    }
    return true;
}

bool ScriptedPrompter::openFile(QWidget*, FileRequest& request) {
    return file(QStringLiteral("open"), request);
}

bool ScriptedPrompter::saveFile(QWidget*, FileRequest& request) {
    return file(QStringLiteral("save"), request);
}

bool ScriptedPrompter::chooseFont(QWidget*, FontRequest& request) {
    asked.append({QStringLiteral("font"), request.name, QString(), Icon::None, Buttons::Ok});
    return font ? font(request) : false;
}

bool ScriptedPrompter::choosePrinter(QWidget*, QPrinter& p) {
    asked.append({QStringLiteral("printer"), QString(), QString(), Icon::None, Buttons::Ok});
    return printer ? printer(p) : false;
}

// Returns at once without running the dialog, which stays as the caller set it up.
void ScriptedPrompter::showModal(QDialog& dialog) {
    asked.append({QStringLiteral("modal"), dialog.objectName(), dialog.windowTitle(), Icon::None,
                  Buttons::Ok});
}

bool ScriptedPrompter::askNumber(QWidget*, const QString& text, const QString& title, int minimum,
                                 int maximum, int* value) {
    Asked a;
    a.kind = QStringLiteral("number");
    a.text = text;
    a.title = title;
    // The range and the starting value as texts: 1 to 10 from 5 is logged as "1", "10", "5".
    a.items = {QString::number(minimum), QString::number(maximum), QString::number(*value)};
    asked.append(a);
    if (numbers.isEmpty()) {
        return false;
    }
    *value = std::clamp(numbers.dequeue(), minimum, maximum);
    return true;
}

bool ScriptedPrompter::chooseItem(QWidget*, const QString& text, const QString& title,
                                  const QStringList& offered, int* chosen) {
    Asked a;
    a.kind = QStringLiteral("item");
    a.text = text;
    a.title = title;
    a.items = offered;
    asked.append(a);
    const QString taken = items.isEmpty() ? QString() : items.dequeue();
    // A text that was not offered gives -1 and cancels too, though it has left the queue; `chosen`
    // is then untouched.
    const int at = int(offered.indexOf(taken));
    if (taken.isEmpty() || at < 0) {
        return false;
    }
    *chosen = at;
    return true;
}

QStringList ScriptedPrompter::texts() const {
    QStringList result;
    for (const Asked& a : asked) {
        result << a.text;
    }
    return result;
}

// The font and printer callbacks stay set.
void ScriptedPrompter::reset() {
    answers.clear();
    files.clear();
    filters.clear();
    encodings.clear();
    items.clear();
    numbers.clear();
    asked.clear();
    beeps = 0;
}
