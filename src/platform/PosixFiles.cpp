/*
 * Thin wrappers over POSIX calls that report failure by return value, with the reason in errno or
 * an error argument. Paths arrive as QString and are encoded with QFile::encodeName before each
 * system call.
 */
#include "platform/PosixFiles.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::posix {

bool writeAll(int fd, const char* data, std::size_t size)
{
    // If 4 of 10 bytes are written, data moves on by 4 and the next call gets the remaining 6.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool makePrivateFolders(const QString& folder, int* error)
{
    const auto fail = [error](int number) {
        if (error)
            *error = number;
        return false;
    };
    const QByteArray native = QFile::encodeName(QDir::cleanPath(folder));
    QByteArray partial;
    for (const QByteArray& piece : native.split('/')) {
        if (piece.isEmpty())
            continue;
        partial += '/';
        partial += piece;
        // "/a/b" makes "/a", then "/a/b". EEXIST also covers a plain file of that name, which is
        // why the stat below checks the final path.
        if (::mkdir(partial.constData(), 0700) != 0 && errno != EEXIST)
            return fail(errno);
    }
    struct stat info;
    if (::stat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return fail(ENOTDIR);
    return true;
}

QString xdgFolder(const char* variable, const QString& underHome)
{
    const QString folder = QFile::decodeName(qgetenv(variable));
    if (!folder.isEmpty() && QDir::isAbsolutePath(folder))
        return QDir::cleanPath(folder);
    const QString home = QFile::decodeName(qgetenv("HOME"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return {};
    return QDir::cleanPath(home + QLatin1Char('/') + underHome);
}

int createHeldFile(const QString& stagingPath, const QString& path)
{
    const QByteArray staging = QFile::encodeName(stagingPath);
    const int fd = ::open(staging.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    // The lock belongs to the open file, not to its name, so it survives the rename.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(staging.constData(), QFile::encodeName(path).constData()) != 0) {
        // unlink and close may overwrite errno, so the cause is kept for the caller.
        const int error = errno;
        ::unlink(staging.constData());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

} // namespace platform::posix
