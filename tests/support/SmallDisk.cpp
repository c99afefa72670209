/*
 * Moves the process into a private mount namespace during static initialisation, then lets tests
 * mount small tmpfs disks there, fill them to a chosen level and turn them read-only. The outcome
 * of the first step stays in privateNamespace, with the reason for a failure in namespaceFailure;
 * without it the SmallDisk constructor mounts nothing. The later calls depend on m_mounted and
 * fail or do nothing on a disk that did not mount.
 */
#include "SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace vantle::test {

namespace {

// Must stay defined above privateNamespace: objects in one file are initialised in order of
// definition, and the initialiser of that one writes to this string.
std::string namespaceFailure = "not tried";

bool writeText(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // The kernel wants an id map in a single write, so a short write counts as a failure and is
    // not continued.
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Runs before main(), while the program has one thread: a private mount namespace for the whole process,
// inherited by every thread and child process made later. As root one is enough; otherwise a user
// namespace that maps the user to root inside it.
bool enterPrivateMountNamespace()
{
    // Both ids are read before unshare(): in a new user namespace without a map they would come
    // back as the overflow id.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        const int rootError = errno;
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
            namespaceFailure = std::string("unshare(CLONE_NEWNS) failed (") + std::strerror(rootError) +
                               "), and so did a user namespace (" + std::strerror(errno) + ")";
            return false;
        }
        // Without this the kernel refuses a gid_map written by an unprivileged process.
        writeText("/proc/self/setgroups", "deny");
        // Each line reads "inside outside count": "0 1000 1" makes user 1000 appear as root
        // inside, and maps no other id.
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
            namespaceFailure = std::string("could not map the user into its namespace: ") + std::strerror(errno);
            return false;
        }
    }
    // Mounts made here must not spread back to the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        namespaceFailure = std::string("could not make the mounts private: ") + std::strerror(errno);
        return false;
    }
    namespaceFailure.clear();
    return true;
}

const bool privateNamespace = enterPrivateMountNamespace();

QString makeMountPoint()
{
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("VantleSmallDisk-XXXXXX")));
    if (!folder.isValid())
        return {};
    // QTemporaryDir serves only to make a folder with a unique name. It must outlive this function
    // as the mount point; the SmallDisk destructor removes it.
    folder.setAutoRemove(false);
    return folder.path();
}

} // namespace

bool SmallDisk::available(QString* why)
{
    if (!privateNamespace && why)
        *why = QString::fromStdString(namespaceFailure);
    return privateNamespace;
}

SmallDisk::SmallDisk(qint64 sizeBytes)
{
    if (!privateNamespace)
        return;
    m_path = makeMountPoint();
    if (m_path.isEmpty())
        return;
    // The lower bound of one 4096-byte page matters because tmpfs takes size=0 as no limit at all.
    const QByteArray options = "size=" + QByteArray::number(qMax<qint64>(sizeBytes, 4096)) + ",mode=0777";
    if (::mount("vantle-small-disk", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        std::fprintf(stderr, "SmallDisk: mount failed: %s\n", std::strerror(errno));
        // m_path stays set after a failed mount, so only isMounted() tells whether there is a disk
        // behind path().
        QDir().rmdir(m_path);
        return;
    }
    m_mounted = true;
    m_filler = m_path + QStringLiteral("/.filler");
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH lets the unmount go through even if a file on the disk is still open. It comes
    // first because rmdir() cannot remove a folder that is a mount point.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        QDir().rmdir(m_path);
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs info;
    if (!m_mounted || ::statvfs(QFile::encodeName(m_path).constData(), &info) != 0)
        return -1;
    return qint64(info.f_bavail) * qint64(info.f_frsize);
}

bool SmallDisk::leaveFree(qint64 bytesLeft)
{
    if (!m_mounted)
        return false;
    const QByteArray filler = QFile::encodeName(m_filler);
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    ::fstat(fd, &info);
    // The old filler counts as free space, since it is emptied next. With a filler of 40960 bytes,
    // 8192 free and 4096 to leave, the new filler gets 45056.
    const qint64 target = qMax<qint64>(0, qint64(info.st_size) + freeBytes() - bytesLeft);
    bool ok = ::ftruncate(fd, 0) == 0;
    // tmpfs counts whole pages: allocate the filler in one piece, then check what is left.
    if (ok && target > 0)
        ok = ::posix_fallocate(fd, 0, target) == 0;
    ::close(fd);
    return ok && freeBytes() <= bytesLeft + 4096;
}

void SmallDisk::removeFiller()
{
    if (m_mounted)
        ::unlink(QFile::encodeName(m_filler).constData());
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    // A remount replaces the mount's flags, so MS_NOSUID and MS_NODEV are repeated here; otherwise
    // they would be dropped.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr, flags, nullptr) == 0;
}

} // namespace vantle::test
