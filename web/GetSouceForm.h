#pragma once

#include "platform/ToolWindow.h"

class HttpClient;
class QLabel;
class QLineEdit;
class QPushButton;
class Workspace;

// The page source fetch: an address field and a button that puts the page's source into the
// active document, replacing its text.
class GetSouceForm : public ToolWindow {
    Q_OBJECT
public:
    GetSouceForm(Workspace& workspace, QWidget* owner, HttpClient& client);

    // The show/hide command (menu item GetSouce).
    static void Toggle(Workspace& workspace, QWidget* owner, HttpClient& client);

    // The click of GetS.
    void Fetch();

    QLabel* Label1;
    QLineEdit* Surl;
    QPushButton* GetS;

protected:
    void closing() override;

private:
    Workspace& workspace_;
    HttpClient& client_;
};
