#pragma once

#include <QPointer>
#include <QString>

#include "web/PreviewFiles.h"
#include "web/Viewer.h"

class BrowserFactory;
class Workspace;

// The HTML preview: its show/hide command (menu item HtmlView, toolbar button ToolViewer), and
// the preview file of the active document, which it writes, shows in the Viewer and deletes.
class ViewControl {
public:
    // browserPlugin: the browser view plugin's file; by default the one beside the program.
    explicit ViewControl(Workspace& workspace,
                         PreviewFiles::Places places = PreviewFiles::defaultPlaces(),
                         QString browserPlugin = defaultBrowserPlugin());
    ~ViewControl();
    ViewControl(const ViewControl&) = delete;
    ViewControl& operator=(const ViewControl&) = delete;

    static QString defaultBrowserPlugin();

    // The show/hide command.
    void Toggle();
    // Closes the preview, as the main window's end does.
    void Close();

    // The click of "再表示": writes the active document's preview and shows it.
    void ReView();
    // The Viewer's close handling, whichever way it is closed.
    void ViewerClosing();

    Viewer* viewer() const { return viewer_; }
    PreviewFiles& files() { return files_; }
    // The file the view was last sent to.
    QString shownPath() const { return shownPath_; }

private:
    void show();
    void hide();
    // Closes the window, as the command does (its close handling writes nothing).
    void closeViewer();
    void setShown(bool shown);
    // The active document's preview file, written; empty after a failure (reported).
    QString WritePreview();
    void ShowPreview(const QString& path);
    void DeletePreview();
    BrowserFactory* factory(QString* error);

    Workspace& workspace_;
    PreviewFiles files_;
    QString browserPlugin_;
    QPointer<Viewer> viewer_;
    QString shownPath_;
    bool closingByCommand_ = false;
};
