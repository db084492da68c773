#pragma once

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

// The test's own home: HOME and the user's XDG folders point into a temporary folder, made
// before the application starts and removed when the test ends. Nothing a test does (Qt's file
// dialog history, snapshots of unsaved work, the preview's files) reaches the user's own
// folders, however the test program is started.
class TestHome {
public:
    TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

// QTEST_MAIN, with the test's own home.
#define ZEPHALT_TEST_MAIN(TestObject)            \
    int main(int argc, char** argv) {            \
        TestHome home;                           \
        QApplication app(argc, argv);            \
        app.setAttribute(Qt::AA_Use96Dpi, true); \
        TestObject test;                         \
        QTEST_SET_MAIN_SOURCE_PATH               \
        return QTest::qExec(&test, argc, argv);  \
    }
