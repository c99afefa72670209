#include "platform/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString makePrivateTempFolder(const QString& prefix)
{
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = QDir(QDir::tempPath()).absoluteFilePath(name);
    const QByteArray encoded = QFile::encodeName(path);

    if (::mkdir(encoded.constData(), 0700) != 0) {
        throw std::runtime_error(
            QStringLiteral("Could not create the folder %1: %2").arg(path, errnoText(errno)).toStdString());
    }
    // The umask may have taken bits away (never added any); set the mode exactly and check it.
    struct stat info;
    if (::chmod(encoded.constData(), 0700) != 0 || ::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_mode & 07777) != 0700 || info.st_uid != ::geteuid()) {
        const int error = errno;
        ::rmdir(encoded.constData());
        throw std::runtime_error(
            QStringLiteral("Could not make the folder %1 private: %2").arg(path, errnoText(error)).toStdString());
    }
    return path;
}

bool writePrivateFile(const QString& path, const QByteArray& data)
{
    const QByteArray encoded = QFile::encodeName(path);
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0;
    const char* p = data.constData();
    qsizetype left = data.size();
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(encoded.constData());
    return ok;
}

void removeFolder(const QString& path)
{
    if (path.isEmpty())
        return;
    QDir dir(path);
    if (dir.exists())
        dir.removeRecursively();
}

} // namespace platform
