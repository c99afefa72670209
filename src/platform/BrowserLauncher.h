#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace platform {

// Finds an installed browser and opens a page in it. A browser is found by its desktop file in the XDG
// application folders (Flatpak's exported ones included) or, failing that, as an executable on PATH.
// Opening never goes through the default-browser opener: the user chose a browser.
//
//   const auto app = BrowserLauncher::find(BrowserLauncher::Browser::firefox);
//   if (app) BrowserLauncher::open(url, *app, this, [](std::optional<QString> error) { … });
namespace BrowserLauncher {

enum class Browser { chrome, edge, brave, firefox };

// Where a browser was found: its desktop file, its executable, or both.
struct Application {
    std::optional<QString> desktopFile; // absolute path of the .desktop file
    std::optional<QString> executable;  // absolute path of the executable
    bool operator==(const Application&) const = default;
};

// The desktop-file IDs and executable names tried for a browser, in order of preference.
QStringList desktopFileIDs(Browser browser);
QStringList executableNames(Browser browser);

// The folders searched for desktop files, in order: $XDG_DATA_HOME (else ~/.local/share), each entry
// of $XDG_DATA_DIRS (else /usr/local/share:/usr/share), then Flatpak's per-user and system export
// folders when not listed yet; each with "/applications" appended.
QStringList applicationFolders();

// The browser's desktop file (the first ID found, each ID looked up in folder order; a file marked
// Hidden=true counts as removed) and its executable on PATH. Absent when neither is found.
std::optional<Application> find(Browser browser);

// Opens url in the browser, blocking the calling thread (a worker thread) until the browser was asked:
// a desktop file is launched with "gio launch <file> <url>" (success is exit status 0); an executable is
// started detached with the link as its one argument (success is that it started). When the first way
// fails, the other way is tried once when the application has it. Only http and https links are opened.
// Returns the error text of the last attempt, or nothing on success.
std::optional<QString> openBlocking(const QUrl& url, const Application& application);

// The same on the worker pool; done runs on the main thread with the result unless receiver is gone.
void open(const QUrl& url, const Application& application, const QPointer<QObject>& receiver,
          std::function<void(const std::optional<QString>& error)> done);

} // namespace BrowserLauncher

} // namespace platform
