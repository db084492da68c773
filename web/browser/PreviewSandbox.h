#pragma once

#include <QString>
#include <QUrl>

class QWebEngineProfile;

// The box a previewed page lives in. The page is untrusted (it may be a stranger's page fetched
// into a document): it is served from a scheme of its own, each document an opaque origin, so
// that its scripts can read no file, neither by XHR or fetch nor through a frame; what it names
// in its own folder (pictures, style sheets, scripts) is still served and shown, and nothing
// outside that folder is. It opens no
// connection: every request that is not for a file of the scheme is blocked, and the engine is
// started with WebRTC kept off the network and a proxy that leads nowhere, for the few ways out
// that bypass the request interceptor.
namespace preview_sandbox {
// The scheme's name; its addresses are zephalt-preview://preview/<absolute path>.
extern const char* const kScheme;

// Only files in this folder and below are served: the page's own folder.
void allowFolder(const QString& folder);

// Registers the scheme and sets the engine's flags. Call once, before the engine's first object.
void prepareEngine();
// The profile of the preview (off the record, no storage on disk), made on first use.
QWebEngineProfile* profile();

// The address at which the file at path is served, and back; the empty string for an address
// that is not one of the scheme's.
QUrl urlOf(const QString& path);
QString pathOf(const QUrl& url);
}  // namespace preview_sandbox
