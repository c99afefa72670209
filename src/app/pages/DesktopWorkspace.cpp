#include "app/pages/DesktopWorkspace.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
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

void DesktopWorkspace::reveal(const QString& path)
{
    const QFileInfo info(path);
    const QUrl file = QUrl::fromLocalFile(info.absoluteFilePath());
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected() && info.exists()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{file.toString()} << QUuid::createUuid().toString(QUuid::WithoutBraces);
        // A short wait: the file manager answers at once or is not there.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 2000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    // No file manager answered: open the folder that holds the file.
    const QString folder = info.exists() && info.isDir() ? info.absoluteFilePath() : info.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool DesktopWorkspace::openUrl(const QUrl& url)
{
    return QDesktopServices::openUrl(url);
}

void DesktopWorkspace::install()
{
    platform::Workspace::setShared(std::make_shared<DesktopWorkspace>());
}
