#pragma once

#include <QDialog>

class QLabel;

// The about box: product name, version, date, developer and where to send questions. It has no
// behaviour of its own and is closed from its frame.
class Version : public QDialog {
    Q_OBJECT
public:
    // The program's version string; the version check compares it with the published one.
    static QString versionString();

    explicit Version(QWidget* parent = nullptr);
    // The caption of Ver: "バージョン:" and the program's version.
    static QString caption();

private:
    QLabel* Ver;
};
