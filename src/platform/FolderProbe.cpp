/*
 * Tries a folder out by creating, closing and unlinking an empty file in it, and reports the
 * outcome as an errno.
 */
#include "platform/FolderProbe.h"

#include "platform/UnfinishedOutputs.h"

#include <QFile>
#include <QUuid>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool probeFolderWritable(const QString& folder, int* errorNumber)
{
    const auto fail = [errorNumber](int number) {
        if (errorNumber)
            *errorNumber = number;
        return false;
    };
    // Without this, the path would start at "/" and the root folder would be probed.
    if (folder.isEmpty())
        return fail(ENOENT);
    const QString name = QStringLiteral(".vantle-access-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    // Made before the open, so it outlives the file.
    const UnfinishedOutputs unfinished(QFile::decodeName(path));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(errno);
    // Kept because unlink may overwrite errno; the file is removed even when close failed.
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (::unlink(path.constData()) != 0)
        return fail(errno);
    if (closeError != 0)
        return fail(closeError);
    if (errorNumber)
        *errorNumber = 0;
    return true;
}

} // namespace platform
