#include "platform/Files.h"

#include "platform/PosixFiles.h"
#include "platform/UnfinishedOutputs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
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

// A new hidden name in the folder of destination, for a file that gets destination's name once it is whole. Its
// length does not depend on destination's name, so a name near the file system's limit can still be written.
QByteArray hiddenPartBeside(const QFileInfo& destination)
{
    return QFile::encodeName(destination.absolutePath() + QStringLiteral("/.vantle-") +
                             QUuid::createUuid().toString(QUuid::Id128).left(16) + QStringLiteral(".part"));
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
    const QByteArray part = hiddenPartBeside(destInfo);
    // Noted until it has the final name or is gone, so that a sudden end does not leave it for good.
    const UnfinishedOutputs unfinished(QFile::decodeName(part));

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
        if (!posix::writeAll(out, buffer.data(), static_cast<size_t>(n))) {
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

// ---- Trash (the freedesktop.org home and per-volume Trash folders) ----

// $XDG_DATA_HOME/Trash, by default ~/.local/share/Trash; empty without a home folder. Never relative: a
// relative XDG_DATA_HOME is ignored (falls back to ~/.local/share), so nothing lands under the working folder.
QString homeTrashFolder()
{
    const QString data = posix::xdgFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
    return data.isEmpty() ? QString() : data + QStringLiteral("/Trash");
}

// The Trash and the data folders above it are the user's own.
bool ensureTrashFolders(const QString& trash, QString* failure)
{
    int error = 0;
    if (posix::makePrivateFolders(trash + QStringLiteral("/files"), &error) &&
        posix::makePrivateFolders(trash + QStringLiteral("/info"), &error))
        return true;
    *failure = errnoText(error);
    return false;
}

// The top folder of the file system that holds path (the highest ancestor on the same device).
QString mountTop(const QString& path, dev_t device)
{
    QString top = path;
    for (;;) {
        const QString parent = QFileInfo(top).absolutePath();
        if (parent == top)
            return top;
        struct stat info;
        if (::stat(QFile::encodeName(parent).constData(), &info) != 0 || info.st_dev != device)
            return top;
        top = parent;
    }
}

// The device of the file system that holds path, or would hold it: that of its nearest existing ancestor.
std::optional<dev_t> deviceOf(QString path)
{
    for (;;) {
        struct stat info;
        if (::stat(QFile::encodeName(path).constData(), &info) == 0)
            return info.st_dev;
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return std::nullopt;
        path = parent;
    }
}

// Moves absolute into trash/files under a free name, with its trash/info/<name>.trashinfo written first
// (created exclusively, which also reserves the name). shownPath is what the info file records: the
// absolute path for the home Trash, the path relative to the file system's top for a top-folder Trash.
bool trashInto(const QString& trash, const QString& absolute, const QString& shownPath, QString* error)
{
    const QFileInfo item(absolute);
    const QString base = item.completeBaseName().isEmpty() ? item.fileName() : item.completeBaseName();
    const QString suffix = item.completeBaseName().isEmpty() || item.suffix().isEmpty()
                               ? QString()
                               : QLatin1Char('.') + item.completeSuffix();
    const QByteArray info = "[Trash Info]\nPath=" + QUrl::toPercentEncoding(shownPath, "/") +
                            "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).left(19).toUtf8() +
                            "\n";
    for (int attempt = 1; attempt <= 10000; ++attempt) {
        const QString name =
            attempt == 1 ? item.fileName() : base + QLatin1Char('.') + QString::number(attempt) + suffix;
        const QByteArray infoPath =
            QFile::encodeName(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"));
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(absolute, errnoText(errno)));
            return false;
        }
        const bool written = posix::writeAll(fd, info.constData(), static_cast<size_t>(info.size()));
        const int writeError = errno;
        if (::close(fd) != 0 || !written) {
            ::unlink(infoPath.constData());
            setError(error, QStringLiteral("Could not move %1 to the Trash: %2")
                                .arg(absolute, errnoText(written ? errno : writeError)));
            return false;
        }
        const QByteArray target = QFile::encodeName(trash + QStringLiteral("/files/") + name);
        if (moveOnDevice(QFile::encodeName(absolute).constData(), target.constData()) == 0)
            return true;
        const int moveError = errno;
        ::unlink(infoPath.constData());
        if (moveError == EEXIST)
            continue; // a file without its info file holds the name
        setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(absolute, errnoText(moveError)));
        return false;
    }
    setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(absolute, errnoText(EEXIST)));
    return false;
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
    const QString absolute = QFileInfo(path).absoluteFilePath();
    const QByteArray native = QFile::encodeName(absolute);
    struct stat item;
    if (::lstat(native.constData(), &item) != 0) {
        setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(path, errnoText(errno)));
        return false;
    }

    // The home Trash, when the item is on its file system (the usual case: Downloads under home). An item
    // on that file system never goes to a top-folder Trash: when the home Trash cannot be made, it stays.
    const QString home = homeTrashFolder();
    QString failure;
    if (!home.isEmpty()) {
        if (ensureTrashFolders(home, &failure)) {
            struct stat trash;
            if (::stat(QFile::encodeName(home + QStringLiteral("/files")).constData(), &trash) == 0 &&
                trash.st_dev == item.st_dev)
                return trashInto(home, absolute, absolute, error);
        } else if (deviceOf(home) == item.st_dev) {
            setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(path, failure));
            return false;
        }
    } else {
        failure = QStringLiteral("no home folder is set");
    }

    // Another file system: its own Trash at the top of that file system ($topdir/.Trash/$uid, else
    // $topdir/.Trash-$uid), so the move stays a rename and the file is never copied half.
    const QString top = mountTop(absolute, item.st_dev);
    if (!top.isEmpty() && top != QStringLiteral("/")) {
        const QString uid = QString::number(::getuid());
        const QString shared = top + QStringLiteral("/.Trash");
        struct stat sharedInfo;
        if (::lstat(QFile::encodeName(shared).constData(), &sharedInfo) == 0 && S_ISDIR(sharedInfo.st_mode) &&
            (sharedInfo.st_mode & S_ISVTX)) {
            const QString folder = shared + QLatin1Char('/') + uid;
            QString ignored;
            if (ensureTrashFolders(folder, &ignored))
                return trashInto(folder, absolute, QDir(top).relativeFilePath(absolute), error);
        }
        const QString own = top + QStringLiteral("/.Trash-") + uid;
        if (ensureTrashFolders(own, &failure))
            return trashInto(own, absolute, QDir(top).relativeFilePath(absolute), error);
    } else if (failure.isEmpty()) {
        failure = errnoText(EXDEV);
    }
    setError(error, QStringLiteral("Could not move %1 to the Trash: %2").arg(path, failure));
    return false;
}

bool isDiskFull(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EDQUOT;
}

bool isReadOnly(int errorNumber)
{
    return errorNumber == EROFS;
}

QString writeFailureText(int errorNumber, const QString& folder)
{
    const QString shown = QDir::toNativeSeparators(folder);
    if (isDiskFull(errorNumber))
        return QStringLiteral("The disk is full: there is no space left in “%1”. Free some space, then try again.")
            .arg(shown);
    if (isReadOnly(errorNumber))
        return QStringLiteral("“%1” is on a read-only disk, so nothing can be saved there. Choose another folder.")
            .arg(shown);
    if (errorNumber == EACCES || errorNumber == EPERM)
        return QStringLiteral("Vantle may not write in “%1”. Choose another folder.").arg(shown);
    return QStringLiteral("Could not write in “%1”: %2.").arg(shown, errnoText(errorNumber));
}

bool writeWholeFile(const QString& path, const QByteArray& bytes, bool replaceExisting, QString* error,
                    int* errorNumber)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray part = hiddenPartBeside(info);
    const UnfinishedOutputs unfinished(QFile::decodeName(part));
    const auto fail = [&](int number) {
        if (errorNumber)
            *errorNumber = number;
        setError(error, number == EEXIST ? QStringLiteral("“%1” already exists.").arg(info.absoluteFilePath())
                                         : writeFailureText(number, folder));
        return false;
    };

    // A file being replaced keeps its permissions; a new one gets the usual ones (0666 less the umask).
    mode_t mode = 0666;
    struct stat existing;
    if (::stat(target.constData(), &existing) == 0) {
        if (!replaceExisting)
            return fail(EEXIST);
        mode = existing.st_mode & 07777;
    }
    const int fd = ::open(part.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return fail(errno);
    if (mode != 0666)
        ::fchmod(fd, mode);
    // Every byte written, then flushed to the disk: a full disk shows here, not after the rename.
    int failure = 0;
    if (!posix::writeAll(fd, bytes.constData(), static_cast<size_t>(bytes.size())))
        failure = errno;
    else if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        failure = errno;
    if (::close(fd) != 0 && failure == 0 && errno != EINTR)
        failure = errno;
    if (failure == 0) {
        const int moved = replaceExisting ? ::rename(part.constData(), target.constData())
                                          : moveOnDevice(part.constData(), target.constData());
        if (moved != 0)
            failure = errno;
    }
    if (failure != 0) {
        ::unlink(part.constData());
        return fail(failure);
    }
    return true;
}

} // namespace platform::files
