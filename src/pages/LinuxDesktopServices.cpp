/*
 * Answers the application's requests for file panels, for showing a file and for opening links
 * with Qt and D-Bus. The panels run modally over the active window and return absolute paths, or
 * nothing when the user cancels. Showing a file is asynchronous: the request goes to the session's
 * file manager, and opening the folder is the fallback when that fails. install() has to run
 * before callers can reach this implementation through the shared services.
 */
#include "pages/LinuxDesktopServices.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

namespace {

// The first chosen path of a panel the user accepted, made absolute; nothing when it was cancelled.
std::optional<QString> chosenPath(QFileDialog& panel)
{
    // exec() blocks in its own event loop until the panel closes, so the caller's other events
    // keep running meanwhile.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty() ||
        panel.selectedFiles().constFirst().isEmpty())
        return std::nullopt;
    return QFileInfo(panel.selectedFiles().constFirst()).absoluteFilePath();
}

void setPrompt(QFileDialog& panel, const QString& prompt)
{
    // An empty prompt keeps the accept button's standard label.
    if (!prompt.isEmpty())
        panel.setLabelText(QFileDialog::Accept, prompt);
}

} // namespace

std::optional<QString> LinuxDesktopServices::chooseFolder(const QString& startFolder, const QString& message,
                                                          const QString& prompt)
{
    QFileDialog panel(QApplication::activeWindow(), message, startFolder);
    panel.setFileMode(QFileDialog::Directory);
    panel.setOption(QFileDialog::ShowDirsOnly);
    setPrompt(panel, prompt);
    return chosenPath(panel);
}

std::optional<QString> LinuxDesktopServices::chooseFile(const QString& message, const QString& prompt)
{
    QFileDialog panel(QApplication::activeWindow(), message);
    panel.setFileMode(QFileDialog::ExistingFile);
    setPrompt(panel, prompt);
    return chosenPath(panel);
}

std::optional<QStringList> LinuxDesktopServices::chooseFiles(const QString& prompt, bool allowsMultiple)
{
    QFileDialog panel(QApplication::activeWindow());
    panel.setFileMode(allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    setPrompt(panel, prompt);
    // Repeats the test of chosenPath() because the whole selection is wanted here, not just its
    // first entry.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    QStringList files;
    for (const QString& file : panel.selectedFiles())
        files << QFileInfo(file).absoluteFilePath();
    return files;
}

std::optional<QString> LinuxDesktopServices::chooseSaveFile(const QString& suggestedName, const QString& typeName,
                                                            const QString& extension)
{
    // The documents folder when there is one; else the home folder. A panel given a folder that does not
    // exist would open in the process's working folder instead.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The extension comes without a dot, since the filter adds it: "Video" and "mp4" give "Video
    // (*.mp4)".
    QFileDialog panel(QApplication::activeWindow(), QString(), QDir(folder).filePath(suggestedName),
                      QStringLiteral("%1 (*.%2)").arg(typeName, extension));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    // Completes a name typed without a suffix, so "clip" becomes "clip.mp4" when the extension is
    // "mp4".
    panel.setDefaultSuffix(extension);
    return chosenPath(panel);
}

void LinuxDesktopServices::reveal(const QString& path)
{
    const QFileInfo info(path);
    // An existing folder is its own fallback target; otherwise it is the parent, so /a/clip.mp4
    // gives /a. A path that does not exist also leads to its parent.
    const QString folder = info.exists() && info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const auto openFolder = [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus nobody can be asked, and a missing file cannot be selected, so both
    // cases go straight to the folder.
    if (!bus.isConnected() || !info.exists()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and then a startup id, and the order and types of these
    // arguments must match that signature.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()}
         << QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asked without waiting: when no file manager answers, the folder that holds the file opens instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), qApp);
    // The lambda holds its own copy of openFolder, and the watcher belongs to the application, so
    // the reply can arrive long after reveal() has returned. A call unanswered for 3000 ms
    // finishes as an error and takes the fallback too.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [openFolder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openFolder();
        w->deleteLater();
    });
}

bool LinuxDesktopServices::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void LinuxDesktopServices::install()
{
    platform::DesktopServices::setShared(std::make_shared<LinuxDesktopServices>());
}
