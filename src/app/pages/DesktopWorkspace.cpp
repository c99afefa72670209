/*
 * Provides the desktop's file dialogs, file manager and URL opening through Qt and D-Bus. The
 * choose methods block until the dialog closes and return absolute paths, or no value when the
 * user cancels. reveal does not block: it asks the file manager over the session bus and falls
 * back to opening a folder. install makes an instance of this class the shared workspace.
 */
#include "app/pages/DesktopWorkspace.h"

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

std::optional<QString> DesktopWorkspace::chooseFolder(const QString& startFolder)
{
    const QString folder = QFileDialog::getExistingDirectory(QApplication::activeWindow(), QString(), startFolder,
                                                             QFileDialog::ShowDirsOnly);
    if (folder.isEmpty())
        return std::nullopt;
    return QFileInfo(folder).absoluteFilePath();
}

std::optional<QString> DesktopWorkspace::chooseFile(const QString& message)
{
    const QString file = QFileDialog::getOpenFileName(QApplication::activeWindow(), message);
    if (file.isEmpty())
        return std::nullopt;
    return QFileInfo(file).absoluteFilePath();
}

std::optional<QStringList> DesktopWorkspace::chooseFiles(const QString& prompt, bool allowsMultiple)
{
    QFileDialog panel(QApplication::activeWindow());
    panel.setFileMode(allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    panel.setLabelText(QFileDialog::Accept, prompt);
    // An accepted dialog with no selection counts as cancelled, so a returned list has at least
    // one path.
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    QStringList files;
    for (const QString& file : panel.selectedFiles())
        files << QFileInfo(file).absoluteFilePath();
    return files;
}

std::optional<QString> DesktopWorkspace::chooseSaveFile(const QString& suggestedName, const QString& typeName,
                                                        const QString& extension)
{
    const QString start =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(suggestedName);
    // The type name "Video" with the extension "mp4" gives the filter "Video (*.mp4)".
    QFileDialog panel(QApplication::activeWindow(), QString(), start,
                      QStringLiteral("%1 (*.%2)").arg(typeName, extension));
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension gets this one: "clip" becomes "clip.mp4".
    panel.setDefaultSuffix(extension);
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return std::nullopt;
    return QFileInfo(panel.selectedFiles().constFirst()).absoluteFilePath();
}

void DesktopWorkspace::reveal(const QString& path)
{
    const QFileInfo info(path);
    // An existing folder stands for itself; for a file or a missing path the parent is taken, so
    // "/a/b.mp4" gives "/a".
    const QString folder = info.exists() && info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    const auto openFolder = [folder] { QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A path that does not exist cannot be selected in a file manager, so its parent folder opens
    // directly.
    if (!bus.isConnected() || !info.exists()) {
        openFolder();
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id, here a fresh UUID.
    call << QStringList{QUrl::fromLocalFile(info.absoluteFilePath()).toString()}
         << QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Asked without waiting: when no file manager answers, the folder that holds the file opens instead.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 3000), qApp);
    // A missing service and a reply later than 3000 ms both arrive as errors. The lambda holds its
    // own copy of the folder, because reveal has returned by then.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [openFolder](QDBusPendingCallWatcher* w) {
        if (w->isError())
            openFolder();
        w->deleteLater();
    });
}

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopWorkspace::install()
{
    platform::Workspace::setShared(std::make_shared<DesktopWorkspace>());
}
