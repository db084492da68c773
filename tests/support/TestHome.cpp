/*
 * Builds the folders inside the temporary home and points the environment at them, so code that
 * reads these variables afterwards lands there. XDG_CONFIG_HOME, for example, becomes the
 * temporary path plus "/config".
 */
#include "TestHome.h"

#include <QDir>
#include <QFile>

TestHome::TestHome() {
    if (!dir_.isValid()) {
        // Ends the program, since going on would leave the variables pointing at the real home.
        qFatal("no temporary folder for the test's home: %s", qPrintable(dir_.errorString()));
    }
    const QString home = dir_.path();
    qputenv("HOME", QFile::encodeName(home));
    const std::pair<const char*, const char*> folders[] = {{"XDG_CONFIG_HOME", "/config"},
                                                           {"XDG_STATE_HOME", "/state"},
                                                           {"XDG_DATA_HOME", "/data"},
                                                           {"XDG_CACHE_HOME", "/cache"},
                                                           {"XDG_RUNTIME_DIR", "/runtime"}};
    for (const auto& [variable, name] : folders) {
        const QString folder = home + QLatin1String(name);
        // The folder has to exist before its permissions can be set.
        QDir().mkpath(folder);
        // The runtime folder must be the user's alone; the others may as well be.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv(variable, QFile::encodeName(folder));
    }
}
