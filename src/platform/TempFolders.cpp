/*
 * Creates private temporary folders, removes them, and clears away those that ended copies left
 * behind. Each new folder gets a lock file whose open descriptor is kept in a process-wide table,
 * keyed by the folder's path, until removeFolder() has deleted the folder. The clean-up relies on
 * that lock: a folder whose lock it can take has no living owner. The table is guarded by a mutex,
 * so folders may be made and removed on different threads.
 */
#include "platform/TempFolders.h"

#include "platform/PosixFiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The lock files this process holds, by folder: each is closed (which drops its lock) once its folder is gone.
struct HeldLocks {
    std::mutex mutex;
    std::map<QString, int> descriptors;
};

HeldLocks& heldLocks()
{
    static HeldLocks* locks = new HeldLocks; // never destroyed: a worker may remove a folder at exit
    return *locks;
}

// Does nothing for a folder not in the table, so removeFolder() can call it for any path. The key
// is the exact text makePrivateTempFolder() returned; another spelling of the same path would not
// be found.
void releaseLock(const QString& folder)
{
    int fd = -1;
    {
        HeldLocks& locks = heldLocks();
        std::lock_guard guard(locks.mutex);
        const auto found = locks.descriptors.find(folder);
        if (found == locks.descriptors.end())
            return;
        fd = found->second;
        locks.descriptors.erase(found);
    }
    ::close(fd);
}

// A folder left without a lock file counts as abandoned once nothing in it changed for this long.
constexpr qint64 unlockedFolderQuietSeconds = 60 * 60;

// Answers true when something cannot be examined, so that doubt keeps the folder. Only the folder
// and its direct entries are looked at, not deeper levels.
bool changedWithin(const QString& folder, qint64 seconds)
{
    const qint64 since = QDateTime::currentSecsSinceEpoch() - seconds;
    struct stat info;
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || info.st_mtime >= since)
        return true;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + entry).constData(), &info) != 0 ||
            info.st_mtime >= since)
            return true;
    }
    return false;
}

} // namespace

QString tempFolderLockName()
{
    return QStringLiteral(".lock");
}

QString makePrivateTempFolder(const QString& prefix)
{
    // Upper case matters: the name pattern in removeAbandonedTempFolders() accepts no lower-case
    // letters.
    const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QString path = QDir(QDir::tempPath()).absoluteFilePath(name);
    const QByteArray encoded = QFile::encodeName(path);

    // mkdir fails on a name that already exists, so from here on the folder is one this call made
    // and may remove again.
    if (::mkdir(encoded.constData(), 0700) != 0) {
        throw std::runtime_error(
            QStringLiteral("Could not create the folder %1: %2").arg(path, errnoText(errno)).toStdString());
    }
    // The umask may have taken bits away (never added any); set the mode exactly and check it.
    struct stat info;
    if (::chmod(encoded.constData(), 0700) != 0 || ::lstat(encoded.constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        (info.st_mode & 07777) != 0700 || info.st_uid != ::geteuid()) {
        // Saved first, because rmdir may overwrite errno.
        const int error = errno;
        ::rmdir(encoded.constData());
        throw std::runtime_error(
            QStringLiteral("Could not make the folder %1 private: %2").arg(path, errnoText(error)).toStdString());
    }
    const int lock =
        posix::createHeldFile(path + QStringLiteral("/.lock-new"), path + QLatin1Char('/') + tempFolderLockName());
    if (lock < 0) {
        const int error = errno;
        QDir(path).removeRecursively();
        throw std::runtime_error(
            QStringLiteral("Could not create the folder %1: %2").arg(path, errnoText(error)).toStdString());
    }
    HeldLocks& locks = heldLocks();
    std::lock_guard guard(locks.mutex);
    // The descriptor must stay open, since closing it would drop the lock; from here releaseLock()
    // is what closes it.
    locks.descriptors[path] = lock;
    return path;
}

bool writePrivateFile(const QString& path, const QByteArray& data)
{
    const QByteArray encoded = QFile::encodeName(path);
    // O_EXCL refuses an existing file or link, so the unlink below can only hit a file created
    // here.
    const int fd = ::open(encoded.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, 0600) == 0 && posix::writeAll(fd, data.constData(), size_t(data.size()));
    // A write error may show up only on close, so its result counts too.
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(encoded.constData());
    return ok;
}

void removeFolder(const QString& path)
{
    // An empty path would make QDir stand for the working folder, which would then be deleted.
    if (path.isEmpty())
        return;
    QDir dir(path);
    if (dir.exists())
        dir.removeRecursively();
    // Given up only once it is gone: until then no other copy may take it for abandoned.
    if (!QFileInfo::exists(path))
        releaseLock(path);
}

QStringList removeAbandonedTempFolders(const QString& temporaryFolder)
{
    static const QRegularExpression ownName(
        QStringLiteral("^(VantleTools|VantleFFmpegReports|VantleSession|VantleTranscript|VantlePreviews)-"
                       "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    QStringList removed;
    if (temporaryFolder.isEmpty())
        return removed;
    const QDir folder(temporaryFolder);
    const QStringList names = folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!ownName.match(name).hasMatch())
            continue;
        const QString path = folder.absoluteFilePath(name);
        struct stat info;
        // lstat does not follow links, so a link bearing a matching name is passed over.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != ::geteuid())
            continue;
        const QByteArray lockPath = QFile::encodeName(path + QLatin1Char('/') + tempFolderLockName());
        // The lock is tied to this separate opening of the file, so folders that this very process
        // still holds are refused as well.
        const int lock = ::open(lockPath.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (lock < 0) {
            // Only a lock file that does not exist leads to the age test; on any other error, such
            // as denied access, the folder stays.
            if (errno != ENOENT || changedWithin(path, unlockedFolderQuietSeconds))
                continue;
        } else if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
            ::close(lock); // a running copy holds it
            continue;
        }
        // Held while it goes, so no other copy's clean-up works on it at the same time.
        QDir(path).removeRecursively();
        if (lock >= 0)
            ::close(lock);
        // A folder that could be removed only in part is not reported.
        if (!QFileInfo::exists(path))
            removed << path;
    }
    return removed;
}

} // namespace platform
