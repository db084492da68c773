#pragma once

#include "search/SearchWindow.h"

// The replace window: finds downward, replaces the match, or replaces every occurrence.
class SearchOnForm : public SearchWindow {
    Q_OBJECT
public:
    SearchOnForm(Workspace& workspace, QWidget* owner);

    static void Toggle(Workspace& workspace, QWidget* owner) {
        toggle<SearchOnForm>(workspace, owner);
    }

    void FindNext();
    void Replace();
    void ReplaceAll();

    QLineEdit* Text2;
    QPushButton* Kenst;
    QPushButton* Okika;
    QPushButton* Allh;

private:
    // Replace all with Text1 as a regular expression, each match by Text2 with its groups.
    void replaceAllMatches(RichTextControl& control, const QString& what, const QString& with);
};
