#pragma once

#include <QGuiApplication>

// QTextDocument wants a GUI application for its fonts; one, on the offscreen platform.
inline void ensureGuiApplication() {
    if (QGuiApplication::instance()) {
        return;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}
