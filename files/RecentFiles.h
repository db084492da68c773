#pragma once

#include <QString>
#include <QStringList>

// The files last opened or saved, newest first, at most kCount, kept in a file of the user's
// config folder ($XDG_CONFIG_HOME/zephalt-editor/recent-files, 0600) so that the next run lists
// them too. Names are kept as the system has them (a name that is not UTF-8 included).
class RecentFiles {
public:
    static constexpr int kCount = 10;
    // $XDG_CONFIG_HOME/zephalt-editor/recent-files, by default under ~/.config.
    static QString defaultPath();

    explicit RecentFiles(const QString& path = defaultPath());

    // As last kept (another run's additions included).
    QStringList list() const;
    // To the front, once; the oldest past kCount goes.
    void add(const QString& file);
    void remove(const QString& file);
    void clear();

private:
    void keep(const QStringList& files);

    QString path_;
};
