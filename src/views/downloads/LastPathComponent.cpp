/*
 * Strips trailing slashes before asking QFileInfo for the name, because fileName() of a path
 * ending in a slash is empty.
 */
#include "views/downloads/LastPathComponent.h"

#include <QFileInfo>

namespace downloadviews {

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return QFileInfo(trimmed).fileName();
}

} // namespace downloadviews
