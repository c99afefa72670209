#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace platform::files {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

int renameNoReplace(const char* source, const char* destination)
{
#ifdef SYS_renameat2
    return static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, source, AT_FDCWD, destination, RENAME_NOREPLACE));
#else
    errno = ENOSYS;
    return -1;
#endif
}

// link() refuses an existing destination too; the source name goes only once the new one is in place.
int linkThenUnlink(const char* source, const char* destination)
{
    if (::link(source, destination) != 0)
        return -1;
    if (::unlink(source) != 0) {
        const int error = errno;
        ::unlink(destination);
        errno = error;
        return -1;
    }
    return 0;
}

// Same file system: atomic, never replaces.
int moveOnDevice(const char* source, const char* destination)
{
    if (renameNoReplace(source, destination) == 0)
        return 0;
    const int error = errno;
    if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) {
        errno = error;
        return -1;
    }
    // The file system has no exclusive rename.
    if (linkThenUnlink(source, destination) == 0)
        return 0;
    if (errno == EPERM)
        errno = error; // a folder cannot be linked: report why the rename failed
    return -1;
}

bool writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Another file system: copy into a hidden file beside the destination, then give it the final name
// without replacing, then remove the source. A failure leaves nothing at the destination.
int moveAcrossDevices(const QString& source, const QString& destination)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(destination);
    struct stat info;
    if (::lstat(src.constData(), &info) != 0)
        return -1;
    if (!S_ISREG(info.st_mode)) {
        errno = EXDEV;
        return -1;
    }
    const QFileInfo destInfo(destination);
    const QByteArray part =
        QFile::encodeName(destInfo.absolutePath() + QLatin1Char('/') + QLatin1Char('.') + destInfo.fileName() +
                          QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128) + QStringLiteral(".part"));

    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    const int out = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return -1;
    }
    bool ok = true;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (!writeAll(out, buffer.data(), static_cast<size_t>(n))) {
            ok = false;
            break;
        }
    }
    int error = ok ? 0 : errno;
    if (ok) {
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ::futimens(out, times);
        if (::fsync(out) != 0) {
            ok = false;
            error = errno;
        }
    }
    ::close(in);
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && moveOnDevice(part.constData(), dst.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(part.constData());
        errno = error;
        return -1;
    }
    if (::unlink(src.constData()) != 0) {
        error = errno;
        ::unlink(dst.constData());
        errno = error;
        return -1;
    }
    return 0;
}

std::mutex& cloneMutex()
{
    static std::mutex mutex;
    return mutex;
}

CloneFunction& injectedClone()
{
    static CloneFunction fn;
    return fn;
}

} // namespace

bool moveNoReplace(const QString& source, const QString& destination, QString* error)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(destination);
    if (moveOnDevice(src.constData(), dst.constData()) == 0)
        return true;
    if (errno == EXDEV && moveAcrossDevices(source, destination) == 0)
        return true;
    setError(error, QStringLiteral("Could not move %1 to %2: %3").arg(source, destination, errnoText(errno)));
    return false;
}

bool cloneFile(const QString& source, const QString& destination, QString* error)
{
    const QByteArray src = QFile::encodeName(source);
    const QByteArray dst = QFile::encodeName(destination);

    CloneFunction injected;
    {
        std::lock_guard lock(cloneMutex());
        injected = injectedClone();
    }
    if (injected) {
        struct stat existing;
        if (::lstat(dst.constData(), &existing) == 0) {
            setError(error, QStringLiteral("Could not clone %1 to %2: %3").arg(source, destination, errnoText(EEXIST)));
            return false;
        }
        QString message;
        if (injected(source, destination, &message))
            return true;
        ::unlink(dst.constData());
        setError(error,
                 message.isEmpty() ? QStringLiteral("Could not clone %1 to %2.").arg(source, destination) : message);
        return false;
    }

    const int in = ::open(src.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        setError(error, QStringLiteral("Could not clone %1 to %2: %3").arg(source, destination, errnoText(errno)));
        return false;
    }
    struct stat info;
    mode_t mode = 0644;
    if (::fstat(in, &info) == 0)
        mode = info.st_mode & 0777;
    const int out = ::open(dst.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        const int e = errno;
        ::close(in);
        setError(error, QStringLiteral("Could not clone %1 to %2: %3").arg(source, destination, errnoText(e)));
        return false;
    }
    int e = 0;
    if (::ioctl(out, FICLONE, in) != 0)
        e = errno;
    ::close(in);
    if (::close(out) != 0 && e == 0)
        e = errno;
    if (e != 0) {
        ::unlink(dst.constData()); // ours: created exclusively above
        setError(error, QStringLiteral("Could not clone %1 to %2: %3").arg(source, destination, errnoText(e)));
        return false;
    }
    return true;
}

void setCloneFunctionForTesting(CloneFunction fn)
{
    std::lock_guard lock(cloneMutex());
    injectedClone() = std::move(fn);
}

bool moveToTrash(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) {
        setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(path, errnoText(ENOENT)));
        return false;
    }
    if (!QFile::moveToTrash(path)) {
        setError(error, QStringLiteral("Could not move %1 to the Trash.").arg(path));
        return false;
    }
    return true;
}

} // namespace platform::files
