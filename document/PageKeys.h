#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "document/PageSteps.h"

class QEvent;
class QKeyEvent;
class QMimeData;
class QPlainTextEdit;
class RowHeights;

// Page Down and Page Up for a text view that does not wrap. Each step moves the view and the
// caret as the base view does (see pagesteps), but the keys that arrive together (a key held
// down, keys sent at once) are taken as one move when they have all been delivered: only the
// page the view ends on is laid out, where the base lays out every page it passes. Any event but
// the same page key again and a paint, for any receiver, takes the pending steps first, so that
// nothing sees the caret before them (a paint comes after the update request that takes them).
// Rows not yet laid out count as high as the caret's row.
class PageKeys : public QObject {
public:
    // selection: the view's selection as the X11 selection clipboard takes it.
    PageKeys(QPlainTextEdit* view, std::function<QMimeData*()> selection);

    // Takes a page key of the view's for a later step; false when the view takes it itself now
    // (it wraps or is hidden, or the key is no page key).
    bool take(QKeyEvent* event);
    // Takes the steps of the keys taken so far.
    void step();
    // For the vertical scroll bar's actionTriggered: a click beside the slider pages the view
    // as a page key would, and the caret stays where it is.
    void pageView(int action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOutAhead();
    // The view's rows, measured by heights.
    pagesteps::Rows rowsOf(RowHeights& heights) const;
    QPlainTextEdit* view_;
    std::function<QMimeData*()> selection_;
    // The keys taken and not yet stepped.
    int count_ = 0;
    int key_ = 0;
    int modifiers_ = 0;
    bool down_ = true;
    bool select_ = false;
    // The run of page steps the caret is in: where the last step left it, and where it stood in
    // the view when the run began. Any other move of the caret, or a change of the text, ends it.
    struct Run {
        int caret = -1;
        int anchor = -1;
        int revision = -1;
        qreal y = 0;
    } run_;
    QTimer ahead_;
};
