#include "platform/FolderProbe.h"

#include <QFile>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

bool probeFolderWritable(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString name = QStringLiteral(".vantle-access-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool closed = ::close(fd) == 0;
    return ::unlink(path.constData()) == 0 && closed;
}

} // namespace platform
