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
};
