#pragma once

#include "search/SearchWindow.h"

class QRadioButton;

// The find window: searches the active document upward or downward from its selection.
class SearchForm : public SearchWindow {
    Q_OBJECT
public:
    SearchForm(Workspace& workspace, QWidget* owner);

    // The find command: shows the window, or closes it when it is open.
    static void Toggle(Workspace& workspace, QWidget* owner) {
        toggle<SearchForm>(workspace, owner);
    }

    // The search button.
    void Search();

    QRadioButton* Upward;    // Option1(0)
    QRadioButton* Downward;  // Option1(1)
    QPushButton* Kenst;
};
