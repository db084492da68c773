/*
 * Runs the preview window: show loads the browser plugin, creates a Viewer around the browser and
 * clicks its ReView button for the first page. ReView writes the active document to a preview file
 * and navigates the browser there. Closing goes through closeViewer or starts at the window
 * itself; ViewerClosing deletes the preview files either way and uses closingByCommand_ to tell
 * the two apart. Whether the preview counts as shown is kept in the workspace's checked commands.
 */
#include "web/ViewControl.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QPluginLoader>
#include <QPushButton>

#include "document/RichTextControl.h"
#include "document/TextForm.h"
#include "document/WholeDocument.h"
#include "document/Workspace.h"
#include "platform/Prompter.h"
#include "web/BrowserView.h"
#include "web/Viewer.h"

namespace {
const QString kHtmlView = QStringLiteral("HtmlView");
const QString kToolViewer = QStringLiteral("ToolViewer");
const QString kShown = QStringLiteral("HTMLプレビューを表示しました。");
const QString kHidden = QStringLiteral("HTMLプレビューを非表示にしました。");
const QString kWarningTitle = QStringLiteral("警告");
const QString kNoBrowser = QStringLiteral("HTMLプレビューを表示できませんでした。\n%1");
const QString kNotWritten =
    QStringLiteral("HTMLプレビューのファイルを書き出せませんでした。\n%1\n%2");
const QString kNoPlugin = QStringLiteral("ブラウザーの部品 %1 を読み込めませんでした(%2)。");
}  // namespace

ViewControl::ViewControl(Workspace& workspace, PreviewFiles::Places places, QString browserPlugin)
    : workspace_(workspace), files_(std::move(places)), browserPlugin_(std::move(browserPlugin)) {}

ViewControl::~ViewControl() {
    // The viewer holds a reference to this object, so it has to go while files_ and the other
    // members still exist.
    Close();
}

QString ViewControl::defaultBrowserPlugin() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/libzephalt_browser.so");
}

BrowserFactory* ViewControl::factory(QString* error) {
    // Chromium will not start as root with its sandbox on, and its refusal ends the process: as
    // root the sandbox is switched off before the engine is loaded.
    if (::geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    // The engine stays loaded once loaded: it cannot be started twice in one process.
    QPluginLoader loader(browserPlugin_);
    // The cast gives null both when the library did not load and when its root object is not a
    // BrowserFactory. Destroying the local loader does not unload the library.
    auto* factory = qobject_cast<BrowserFactory*>(loader.instance());
    if (!factory) {
        *error = kNoPlugin.arg(browserPlugin_, loader.errorString());
    }
    return factory;
}

void ViewControl::setShown(bool shown) {
    // Both commands change together, as Toggle looks only at the first to decide between hide and
    // show.
    workspace_.setCommandChecked(kHtmlView, shown);
    workspace_.setCommandChecked(kToolViewer, shown);
}

void ViewControl::Toggle() {
    if (workspace_.isCommandChecked(kHtmlView)) {
        hide();
    } else {
        show();
    }
}

void ViewControl::show() {
    // A click has pressed the toolbar button already: released until the window is up.
    setShown(false);
    if (!workspace_.activeDocument()) {
        workspace_.prompter().beep();
        return;
    }
    if (!activeDocumentWhole(workspace_)) {
        return;
    }
    QString error;
    BrowserFactory* browsers = factory(&error);
    // error holds the reason from whichever step failed: without a factory, create is not called
    // and the loader's text stays.
    BrowserView* browser = browsers ? browsers->create(nullptr, &error) : nullptr;
    if (!browser) {
        workspace_.prompter().beep();
        workspace_.prompter().message(nullptr, kNoBrowser.arg(error), kWarningTitle,
                                      Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
        return;
    }
    setShown(true);
    viewer_ = new Viewer(*this, *browser);
    viewer_->show();
    workspace_.setPanel(5, kShown);
    // Clicked after the window is shown, so that the first page loads by the same route as a later
    // press of the button.
    viewer_->ReView->click();
}

void ViewControl::closeViewer() {
    setShown(false);
    if (viewer_) {
        // Set only around close(), so that a ViewerClosing call made during it leaves the buttons
        // and the status text to the caller.
        closingByCommand_ = true;
        viewer_->close();
        closingByCommand_ = false;
    }
}

void ViewControl::hide() {
    closeViewer();
    workspace_.setPanel(5, kHidden);
}

void ViewControl::Close() {
    // Taken before closing, so that the delete does not depend on what closing does to viewer_.
    // With no viewer this is null, and deleting null does nothing.
    Viewer* viewer = viewer_;
    closeViewer();
    // Gone now, not at the next turn of the event loop, which may not come.
    delete viewer;
}

void ViewControl::ReView() {
    // With no document open the page stays as it is.
    if (!workspace_.activeDocument()) {
        workspace_.prompter().beep();
        return;
    }
    if (!activeDocumentWhole(workspace_)) {
        return;
    }
    // After a failed write the browser keeps its page; WritePreview has already told the user.
    if (const QString path = WritePreview(); !path.isEmpty()) {
        ShowPreview(path);
    }
}

QString ViewControl::WritePreview() {
    // Used without a null check: a document must be active, which ReView makes sure of before
    // calling.
    TextForm* form = workspace_.activeDocument();
    QString failed, error;
    const QString path =
        files_.write(form->Dialog.FileName, form->TextErea->Text(), &failed, &error);
    if (path.isEmpty()) {
        workspace_.prompter().beep();
        // Both values go into one arg call, so a folder named a%2 is shown as it is; chained calls
        // would put the reason inside its name.
        workspace_.prompter().message(viewer_, kNotWritten.arg(failed, error), kWarningTitle,
                                      Prompter::Icon::Exclamation, Prompter::Buttons::Ok);
    }
    return path;
}

void ViewControl::ShowPreview(const QString& path) {
    shownPath_ = path;
    viewer_->browser().Navigate(path);
}

void ViewControl::DeletePreview() {
    files_.removeAll();
    shownPath_.clear();
}

void ViewControl::ViewerClosing() {
    DeletePreview();
    // The window was closed by itself, not through closeViewer, so the buttons and the status text
    // are brought up to date here.
    if (!closingByCommand_) {
        setShown(false);
        workspace_.setPanel(5, kHidden);
    }
}
