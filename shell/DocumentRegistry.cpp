/*
 * Registers open documents under a key and keeps tabs, list rows and keys aligned while documents
 * come, go and change names. Row n of FormList and row n of DocumentList belong to the same
 * document, while a tab is looked up by the key in its data. A tab selection goes to the focus
 * hook, a row selection through selectFormListRow, where formListIndex_ ends the chain once the
 * row is already selected. The document windows are only referred to, never deleted here.
 */
#include "shell/DocumentRegistry.h"

#include <QListWidget>
#include <QSignalBlocker>
#include <QTabBar>

#include "document/TextForm.h"

DocumentRegistry::DocumentRegistry(QTabBar* tabs, QListWidget* list, Hooks hooks, QObject* parent)
    : QObject(parent), TabList(tabs), DocumentList(list), hooks_(std::move(hooks)) {
    connect(TabList, &QTabBar::currentChanged, this, &DocumentRegistry::onTabSelected);
    connect(DocumentList, &QListWidget::currentRowChanged, this,
            &DocumentRegistry::onDocumentListRow);
}

int DocumentRegistry::tabIndex(const QString& key) const {
    for (int i = 0; i < TabList->count(); ++i) {
        if (TabList->tabData(i).toString() == key) {
            return i;
        }
    }
    return -1;
}

void DocumentRegistry::add(TextForm* form, const QString& key, const QString& caption) {
    // The key becomes the window's tag, by which rename and select find its tab and rows later, so
    // it must be unique among the open documents.
    form->SetTag(key);
    form->SetCaption(caption);
    {
        // Registering selects nothing: QTabBar would otherwise make the first tab current.
        const QSignalBlocker blockTabs(TabList);
        const int index = TabList->addTab(caption);
        TabList->setTabData(index, key);
        TabList->setTabToolTip(index, caption);
    }
    FormList.append(key);
    DocumentList->addItem(caption);
    DocumentCollection.insert(key, form);
}

void DocumentRegistry::remove(const QString& key) {
    // Removing rows and tabs moves Qt's current entries; those moves are no user's selection and
    // must not activate another document while this one is closing.
    if (const int tab = tabIndex(key); tab >= 0) {
        const QSignalBlocker block(TabList);
        TabList->removeTab(tab);
    }
    DocumentCollection.remove(key);
    if (const int row = static_cast<int>(FormList.indexOf(key)); row >= 0) {
        // Brings formListIndex_ to this row; if the row is selected already, the call returns at
        // once and the index is right as it stands.
        selectFormListRow(row);
        FormList.removeAt(formListIndex_);
        const int listRow = formListIndex_;
        // With A, B and C registered and B removed, C moves to row 1. Were the index still 1,
        // selecting C would be taken for a repeat and skipped.
        formListIndex_ = -1;
        const QSignalBlocker block(DocumentList);
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete DocumentList->takeItem(listRow);
        DocumentList->setCurrentRow(-1);
    }
}

void DocumentRegistry::rename(TextForm* form, const QString& caption) {
    form->SetCaption(caption);
    const QString key = form->Tag();
    if (const int tab = tabIndex(key); tab >= 0) {
        TabList->setTabText(tab, caption);
        TabList->setTabToolTip(tab, caption);
    }
    if (const int row = static_cast<int>(FormList.indexOf(key)); row >= 0) {
        // The new title goes right after the old row, which is then removed: the row keeps its
        // place and stays selected.
        const QSignalBlocker block(DocumentList);
        const bool wasCurrent = DocumentList->currentRow() == row;
        DocumentList->insertItem(row + 1, caption);
        delete DocumentList->takeItem(row);
        if (wasCurrent) {
            // Taking out the current row makes Qt choose another; this sets it back, and the
            // blocked signals keep the selection chain from running.
            DocumentList->setCurrentRow(row);
        }
    }
}

void DocumentRegistry::select(TextForm* form) {
    const QString key = form->Tag();
    if (const int tab = tabIndex(key); tab >= 0) {
        TabList->setCurrentIndex(tab);
    }
    // A form without a row gives -1 here, which selectFormListRow ignores.
    selectFormListRow(static_cast<int>(FormList.indexOf(key)));
}

void DocumentRegistry::clear() {
    const QSignalBlocker blockTabs(TabList);
    const QSignalBlocker blockList(DocumentList);
    while (TabList->count() > 0) {
        TabList->removeTab(0);
    }
    DocumentList->clear();
    FormList.clear();
    formListIndex_ = -1;
    DocumentCollection.clear();
}

QList<TextForm*> DocumentRegistry::documents() const {
    QList<TextForm*> result;
    for (const QString& key : FormList) {
        if (TextForm* form = DocumentCollection.value(key)) {
            result.append(form);
        }
    }
    return result;
}

void DocumentRegistry::onTabSelected(int index) {
    // Qt reports -1 when no tab is current.
    if (index < 0) {
        return;
    }
    if (TextForm* form = DocumentCollection.value(TabList->tabData(index).toString())) {
        hooks_.focus(form);
    }
}

void DocumentRegistry::selectFormListRow(int index) {
    if (index < 0 || index >= FormList.size() || index == formListIndex_) {
        return;
    }
    // Set before setCurrentRow: that call comes back through onDocumentListRow, and the nested
    // call must find the row already selected and return.
    formListIndex_ = index;
    if (index < DocumentList->count()) {
        DocumentList->setCurrentRow(index);
    }
    // During removal the key has already left the collection: then nothing gets the focus.
    if (TextForm* form = DocumentCollection.value(FormList.value(formListIndex_))) {
        hooks_.focus(form);
    }
}

void DocumentRegistry::onDocumentListRow(int row) {
    if (row < 0) {
        return;
    }
    if (DocumentList->count() >= 1) {
        hooks_.documentRowSelected();
    }
    selectFormListRow(row);
}
