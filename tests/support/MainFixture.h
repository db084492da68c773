/*
 * Drives the main window through its widgets and commands, then reads its state back as plain
 * lists and strings. Dialog answers must be queued in the prompter before the command that asks
 * for them, because the command takes them while it runs. The window and the test share the
 * prompter and the clock, so a change made here shows up in the next command.
 */
#pragma once

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <memory>

#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "shell/DocumentRegistry.h"
#include "shell/Main.h"

// A real main window with a scripted prompter and a fixed clock, shown on the offscreen platform.
struct MainFixture {
    ScriptedPrompter prompter;
    FixedClock clock;
    // Declared last so that it is destroyed first, while the prompter and clock handed to it still
    // exist.
    std::unique_ptr<Main> main;

    MainFixture() {
        main = std::make_unique<Main>(prompter, clock);
        main->show();
        QApplication::processEvents();
    }
    // This body runs before the members are destroyed, so the window and its forms can still be
    // reached.
    ~MainFixture() {
        // Nothing asks on the way out of a test.
        if (main) {
            for (TextForm* form : main->registry().documents()) {
                form->TextChange = QStringLiteral("なし");
            }
        }
    }

    Main& m() { return *main; }
    TextForm* active() { return main->activeDocument(); }
    // Needs an active document, since active() can be null and is not checked here.
    RichTextControl* editor() { return active()->TextErea; }

    // A real click on a toolbar button.
    void clickTool(const char* key) {
        // Looks up the widget the toolbar made for this action, so the command must be on
        // Toolbar1.
        QWidget* button = main->Toolbar1->widgetForAction(main->command(QString::fromLatin1(key)));
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // A menu item as the user chooses it.
    void choose(const char* item) { main->command(QString::fromLatin1(item))->trigger(); }
    // The open command, with the file chosen in its dialog.
    void open(const QString& path) {
        // Queued first because the dialog takes its path during choose(). An empty path acts as a
        // cancelled dialog.
        prompter.files.enqueue(path);
        choose("OpenDocument");
    }

    void type(const QString& text) {
        editor()->setFocus();
        QTest::keyClicks(editor(), text);
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // Goes straight to the editor and, unlike type(), does not set the focus first.
        QTest::keyClick(editor(), k, mods);
    }

    QStringList tabCaptions() const {
        QStringList result;
        for (int i = 0; i < main->TabList->count(); ++i) {
            result << main->TabList->tabText(i);
        }
        return result;
    }
    QStringList tabKeys() const {
        QStringList result;
        for (int i = 0; i < main->TabList->count(); ++i) {
            result << main->TabList->tabData(i).toString();
        }
        return result;
    }
    QStringList listRows() const {
        QStringList result;
        for (int i = 0; i < main->DocumentList->count(); ++i) {
            result << main->DocumentList->item(i)->text();
        }
        return result;
    }
    bool enabled(const char* name) const {
        return main->isCommandEnabled(QString::fromLatin1(name));
    }
    bool checked(const char* name) const {
        return main->isCommandChecked(QString::fromLatin1(name));
    }
    QString panel(int n) const { return main->panel(n); }

    // The four places agree and the active document is selected in all of them.
    QString registryFault() const {
        const DocumentRegistry& r = main->registry();
        const int n = static_cast<int>(r.FormList.size());
        // Equal counts come first, so that every index below n has a row in the list.
        if (main->DocumentList->count() != n || main->TabList->count() != n ||
            r.DocumentCollection.size() != n) {
            return QStringLiteral("counts differ");
        }
        for (int i = 0; i < n; ++i) {
            const QString key = r.FormList[i];
            TextForm* form = r.DocumentCollection.value(key);
            if (!form || form->Tag() != key) {
                return QStringLiteral("collection misses ") + key;
            }
            if (main->DocumentList->item(i)->text() != form->Caption()) {
                return QStringLiteral("list row %1 is not its document").arg(i);
            }
            if (!tabKeys().contains(key)) {
                return QStringLiteral("no tab for ") + key;
            }
        }
        // With no active document the selection is not checked.
        if (TextForm* form = main->activeDocument()) {
            const int row = static_cast<int>(r.FormList.indexOf(form->Tag()));
            if (r.formListIndex() != row || main->DocumentList->currentRow() != row ||
                main->TabList->tabData(main->TabList->currentIndex()).toString() != form->Tag()) {
                return QStringLiteral("active document not selected everywhere");
            }
        }
        return QString();
    }
};
