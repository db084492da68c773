#pragma once

#include <QDialog>

// A small modeless window of the main window's (find, replace, the games, the page source
// fetch): every way of closing it — its command, its frame, Esc — runs closing() once, and the
// window goes (it deletes itself on close).
class ToolWindow : public QDialog {
    Q_OBJECT
public:
    ToolWindow(QWidget* owner, Qt::WindowFlags flags);

protected:
    // What every way of closing does, once.
    virtual void closing() = 0;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;
    // Shown, the window takes the keyboard focus once it is on the screen, whether or not the
    // window manager gives a new window the focus (or there is none).
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool inClose_ = false;
    bool closed_ = false;
};

// The show/hide command of a tool window of type W owned by owner: closes the one that is open,
// else makes one with make() (which shows it); true when it made one.
template <typename W, typename Make>
bool toggleToolWindow(QWidget* owner, Make make) {
    if (auto* open = owner->findChild<W*>(QString(), Qt::FindDirectChildrenOnly);
        open && open->isVisible()) {
        open->close();
        return false;
    }
    make();
    return true;
}
