/*
 * Logs each request in asked before looking for its scripted reply, so a test sees cancelled
 * dialogs too. Replies are consumed in call order, and an empty queue or unset callback gives a
 * refusal instead of waiting.
 */
#include "ScriptedPrompter.h"

#include <QDialog>

Prompter::Answer ScriptedPrompter::message(QWidget*, const QString& text, const QString& title,
                                           Icon icon, Buttons buttons) {
    asked.append({QStringLiteral("message"), text, title, icon, buttons});
    // A plain notice takes nothing from answers, so the queue needs entries for real questions
    // only.
    if (buttons == Buttons::Ok) {
        return Answer::Ok;
    }
    return answers.isEmpty() ? Answer::No : answers.dequeue();
}

bool ScriptedPrompter::file(const QString& kind, FileRequest& request) {
    // Copies the filter index now, before a scripted choice overwrites it below.
    asked.append(
        {kind, request.filter, request.title, Icon::None, Buttons::Ok, request.filterIndex});
    const QString path = files.isEmpty() ? QString() : files.dequeue();
    // A cancel uses up its path but no filter. With files "", "a.txt" and filters 2, the first
    // call fails and the second gets "a.txt" with filter 2.
    if (path.isEmpty()) {
        return false;
    }
    request.path = path;
    if (!filters.isEmpty()) {
        request.filterIndex = filters.dequeue();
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
    // Calling an empty std::function would throw, hence the test.
    return font ? font(request) : false;
}

bool ScriptedPrompter::choosePrinter(QWidget*, QPrinter& p) {
    asked.append({QStringLiteral("printer"), QString(), QString(), Icon::None, Buttons::Ok});
    return printer ? printer(p) : false;
}

void ScriptedPrompter::showModal(QDialog& dialog) {
    asked.append({QStringLiteral("modal"), dialog.objectName(), dialog.windowTitle(), Icon::None,
                  Buttons::Ok});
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
    asked.clear();
    beeps = 0;
}
