#pragma once

#include <QString>
#include <QtPlugin>
#include <functional>

class QWidget;

// The embedded browser view of the HTML preview. The browser engine is large and slow to load,
// so it lives in a plugin (zephalt_browser) that the preview loads the first time it is shown:
// the program does not pay for it at start-up.
class BrowserView {
public:
    virtual ~BrowserView() = default;
    // The view itself; its parent owns it (deleting the widget deletes this object).
    virtual QWidget* widget() = 0;
    // Loads the local file at path anew.
    virtual void Navigate(const QString& path) = 0;

    // What the view reports: its status text, and the title of the page it shows.
    std::function<void(const QString&)> StatusTextChange;
    std::function<void(const QString&)> TitleChange;
};

class BrowserFactory {
public:
    virtual ~BrowserFactory() = default;
    // A new view, or nullptr with the reason in *error.
    virtual BrowserView* create(QWidget* parent, QString* error) = 0;
};

#define ZEPHALT_BROWSER_FACTORY_IID "org.zephalt.Editor.BrowserFactory/1"
Q_DECLARE_INTERFACE(BrowserFactory, ZEPHALT_BROWSER_FACTORY_IID)
