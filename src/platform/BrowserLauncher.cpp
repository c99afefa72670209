/*
 * Finds an installed browser on a Linux desktop and opens a web link in it. find() looks for a
 * desktop file and an executable separately; openBlocking() prefers the desktop file, started
 * through gio, and falls back to the executable. Errors travel as an optional text, where no value
 * means success. openBlocking() can wait up to a minute, so open() runs it on a worker and passes
 * the result back to the main thread.
 */
#include "platform/BrowserLauncher.h"

#include "platform/DetachedProcess.h"
#include "platform/MainThread.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform::BrowserLauncher {

namespace {

// "gio launch" returns as soon as the browser has been started; a minute covers a slow desktop.
constexpr int kLaunchTimeoutMs = 60000;

// A desktop file that the desktop treats as removed.
bool isHidden(const QString& path)
{
    QFile file(path);
    // A file that cannot be read is treated like a removed one, so find() moves on to the next
    // candidate.
    if (!file.open(QIODevice::ReadOnly))
        return true;
    bool inEntry = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine(4096).trimmed();
        if (line.startsWith('[')) {
            // A second group header ends the search: a Hidden key in a later group, such as a
            // desktop action, says nothing about the entry itself.
            if (inEntry)
                break;
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const int equals = line.indexOf('=');
        // Spaces around the equals sign are allowed: "Hidden = true" splits into "Hidden" and
        // "true". A line without "=" or with nothing before it is skipped, and the first Hidden
        // key decides.
        if (inEntry && equals > 0 && line.left(equals).trimmed() == "Hidden")
            return line.mid(equals + 1).trimmed() == "true";
    }
    return false;
}

std::optional<QString> attemptDesktopFile(const QUrl& url, const QString& desktopFile)
{
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty())
        return QStringLiteral("The desktop launcher (gio) is not installed.");
    try {
        // Waits for gio to end. No value means the timeout passed, which is reported separately
        // from a crash or a non-zero exit code.
        const std::optional<ProcessExit> exit = runDetached(
            gio, {QStringLiteral("launch"), desktopFile, url.toString(QUrl::FullyEncoded)}, kLaunchTimeoutMs);
        if (!exit)
            return QStringLiteral("The desktop did not start the browser in time.");
        if (exit->crashed || exit->code != 0)
            return QStringLiteral("The desktop could not start the browser (gio ended with status %1).")
                .arg(exit->code);
        return std::nullopt;
    } catch (const ProcessStartError& error) {
        return error.message();
    }
}

// Success here only means that the process started. Its exit is not awaited, since a browser
// started directly may run for as long as its windows are open.
std::optional<QString> attemptExecutable(const QUrl& url, const QString& executable)
{
    try {
        startDetached(executable, {url.toString(QUrl::FullyEncoded)});
        return std::nullopt;
    } catch (const ProcessStartError& error) {
        return error.message();
    }
}

} // namespace

// The order is a preference: find() takes the first ID that has a usable file in any folder. A
// value matching no case gives an empty list.
QStringList desktopFileIDs(Browser browser)
{
    switch (browser) {
    case Browser::chrome:
        return {QStringLiteral("google-chrome.desktop"), QStringLiteral("com.google.Chrome.desktop")};
    case Browser::edge:
        return {QStringLiteral("microsoft-edge.desktop"), QStringLiteral("com.microsoft.Edge.desktop")};
    case Browser::brave:
        return {QStringLiteral("brave-browser.desktop"), QStringLiteral("com.brave.Browser.desktop")};
    case Browser::firefox:
        return {QStringLiteral("firefox-esr.desktop"), QStringLiteral("firefox.desktop"),
                QStringLiteral("org.mozilla.firefox.desktop")};
    }
    return {};
}

QStringList executableNames(Browser browser)
{
    switch (browser) {
    case Browser::chrome:
        return {QStringLiteral("google-chrome-stable"), QStringLiteral("google-chrome")};
    case Browser::edge:
        return {QStringLiteral("microsoft-edge-stable"), QStringLiteral("microsoft-edge")};
    case Browser::brave:
        return {QStringLiteral("brave-browser"), QStringLiteral("brave-browser-stable")};
    case Browser::firefox:
        return {QStringLiteral("firefox-esr"), QStringLiteral("firefox")};
    }
    return {};
}

QStringList applicationFolders()
{
    QStringList dataFolders;
    const QString home = QDir::homePath();
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An unset variable reads as an empty string, which is not absolute, so this one test covers
    // both the missing and the relative case.
    if (!QDir::isAbsolutePath(dataHome))
        dataHome = home + QStringLiteral("/.local/share");
    dataFolders << dataHome;
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& entry : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry))
            dataFolders << entry;
    }
    dataFolders << home + QStringLiteral("/.local/share/flatpak/exports/share")
                << QStringLiteral("/var/lib/flatpak/exports/share");

    QStringList folders;
    for (const QString& folder : dataFolders) {
        const QString applications = QDir::cleanPath(folder) + QStringLiteral("/applications");
        // Keeps the first position of a folder listed twice, so the search order holds.
        // "/usr/share/" and "/usr/share" both become "/usr/share/applications" and count as one.
        if (!folders.contains(applications))
            folders << applications;
    }
    return folders;
}

std::optional<Application> find(Browser browser)
{
    Application application;
    const QStringList folders = applicationFolders();
    // IDs are the outer loop, so a preferred ID in the last folder wins over a second-choice ID in
    // the first folder.
    for (const QString& id : desktopFileIDs(browser)) {
        for (const QString& folder : folders) {
            const QString candidate = folder + QLatin1Char('/') + id;
            const QFileInfo info(candidate);
            if (info.isFile() && info.isReadable() && !isHidden(candidate)) {
                application.desktopFile = info.absoluteFilePath();
                break;
            }
        }
        if (application.desktopFile)
            break;
    }
    for (const QString& name : executableNames(browser)) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty()) {
            application.executable = path;
            break;
        }
    }
    // Either way of starting is enough, so a browser with only an executable on the PATH is still
    // found.
    if (!application.desktopFile && !application.executable)
        return std::nullopt;
    return application;
}

std::optional<QString> openBlocking(const QUrl& url, const Application& application)
{
    const QString scheme = url.scheme().toLower();
    // Checked before anything is started, so a file link, for example, is refused without running
    // a process.
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return QStringLiteral("Only web links can be opened in a browser.");
    std::optional<QString> error;
    if (application.desktopFile) {
        error = attemptDesktopFile(url, *application.desktopFile);
        // The second attempt replaces the first one's error. If gio is not installed but the
        // executable starts, the result is no error; if both fail, the executable's message is
        // returned.
        if (error && application.executable)
            error = attemptExecutable(url, *application.executable);
    } else if (application.executable) {
        error = attemptExecutable(url, *application.executable);
    } else {
        error = QStringLiteral("The browser could not be found.");
    }
    return error;
}

void open(const QUrl& url, const Application& application, const QPointer<QObject>& receiver,
          std::function<void(const std::optional<QString>& error)> done)
{
    // Everything is captured by value because the caller's references may be gone when the worker
    // runs. The lambda is mutable so that `done` can be moved on into the main-thread callback.
    WorkerPool::run([url, application, receiver, done = std::move(done)]() mutable {
        const std::optional<QString> error = openBlocking(url, application);
        postToMainThread(receiver, [done = std::move(done), error] {
            if (done)
                done(error);
        });
    });
}

} // namespace platform::BrowserLauncher
