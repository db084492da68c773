#pragma once

#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>

class QListWidget;
class QTabBar;
class TextForm;

// Keeps every open document in four places in step: its tab in TabList, its row in the hidden key
// list FormList, its row in DocumentList and its entry in DocumentCollection. The selection chain
// runs through the three selection handlers; selecting what is already selected runs nothing.
class DocumentRegistry : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Gives the focus to a document window, making it the active document.
        std::function<void(TextForm*)> focus;
        // A DocumentList row was selected while the list has rows.
        std::function<void()> documentRowSelected;
    };

    DocumentRegistry(QTabBar* tabs, QListWidget* list, Hooks hooks, QObject* parent = nullptr);

    void add(TextForm* form, const QString& key, const QString& caption);
    // Removal, always by the closing document's own key; a step that finds nothing is skipped.
    void remove(const QString& key);
    void rename(TextForm* form, const QString& caption);
    // The activation's part: select its tab, then its FormList row.
    void select(TextForm* form);
    void clear();

    int count() const { return static_cast<int>(FormList.size()); }
    bool isEmpty() const { return FormList.isEmpty(); }
    TextForm* document(const QString& key) const { return DocumentCollection.value(key); }
    // The open documents in registration order.
    QList<TextForm*> documents() const;

    // FormList: never shown, one key per row.
    QStringList FormList;
    int formListIndex() const { return formListIndex_; }
    void selectFormListRow(int index);

    QHash<QString, TextForm*> DocumentCollection;

private:
    void onTabSelected(int index);
    void onDocumentListRow(int row);
    int tabIndex(const QString& key) const;

    QTabBar* TabList;
    QListWidget* DocumentList;
    Hooks hooks_;
    int formListIndex_ = -1;
};
