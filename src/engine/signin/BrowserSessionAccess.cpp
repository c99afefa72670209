/*
 * Turns a browser choice and the profile text from the settings into the folder whose cookies a
 * yt-dlp run reads. open settles which folder to search, using the typed text, the default data
 * folder or the saved folder, and hands it to locateProfile, which picks the candidate holding the
 * newest cookie database. locateProfile reports a folder it cannot list as std::system_error, and
 * open rewords that as a sign-in problem that names the folder. No result is cached: the settings
 * and the disk are read again on each call.
 */
#include "engine/signin/BrowserSessionAccess.h"

#include "engine/common/DownloadError.h"
#include "platform/SettingsKeys.h"
#include "platform/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// ENOTDIR counts as missing too: it is the answer when a parent in the path is a plain file, so
// nothing can exist below it.
bool isMissing(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

// The length test protects the root folder: "/" stays as it is, while "/a//" becomes "/a".
QString withoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Handles only "~" and a leading "~/": with the home folder /home/u, "~/x" becomes "/home/u/x",
// since mid(1) keeps the slash. A form such as "~bob/x" comes back unchanged.
QString expandTilde(const QString& text)
{
    if (text == QLatin1String("~"))
        return QDir::homePath();
    if (text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + text.mid(1);
    return text;
}

fs::path nativePath(const QString& path)
{
    return fs::path(QFile::encodeName(path).toStdString());
}

DownloadError expiredAccess()
{
    return DownloadError::sessionRequired(
        QStringLiteral("Access to your saved browser folder has expired. In Settings \u2192 YouTube sign-in, click "
                       "Choose browser folder and select it again."));
}

} // namespace

std::optional<QString> BrowserSessionAccess::defaultDirectory(YouTubeSessionSource source)
{
    const auto folder = source.defaultDataFolder();
    if (!folder)
        return std::nullopt;
    return withoutTrailingSlashes(QDir::homePath()) + QLatin1Char('/') + *folder;
}

QString BrowserSessionAccess::locateProfile(const QString& folderPath, YouTubeSessionSource source)
{
    const QString folder = withoutTrailingSlashes(folderPath);

    std::error_code ec;
    // This form of the constructor reports through ec instead of throwing. The error raised below
    // carries the errno value, which open needs to tell a missing folder from an unreadable one.
    fs::directory_iterator it(nativePath(folder), ec);
    if (ec)
        throw std::system_error(ec, QFile::encodeName(folder).toStdString());

    // The folder itself is the first candidate, so choosing a profile folder directly works as
    // well as choosing the data folder above it.
    QStringList candidates{folder};
    QStringList subfolders;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            throw std::system_error(ec, QFile::encodeName(folder).toStdString());
        const QString name = QFile::decodeName(QByteArray::fromStdString(it->path().filename().string()));
        if (name.startsWith(QLatin1Char('.')))
            continue;
        std::error_code dirError;
        // is_directory follows symbolic links, so a profile folder linked from elsewhere still
        // counts.
        const bool isFolder = it->is_directory(dirError);
        // A dangling link is simply not a folder.
        if (dirError && !isMissing(dirError.value()))
            throw std::system_error(dirError, QFile::encodeName(folder + QLatin1Char('/') + name).toStdString());
        if (!isFolder)
            continue;
        // Firefox profile folders have no fixed name, so each visible subfolder is a candidate
        // there.
        if (source == YouTubeSessionSource::firefox || name == QLatin1String("Default") ||
            name.startsWith(QLatin1String("Profile ")))
            subfolders << name;
    }
    // A failed increment turns the iterator into the end iterator, which stops the loop. Without
    // this check a half-read listing would pass as complete.
    if (ec)
        throw std::system_error(ec, QFile::encodeName(folder).toStdString());
    // The listing order of a folder is arbitrary; a fixed order makes ties predictable.
    std::sort(subfolders.begin(), subfolders.end());
    // For the root folder the prefix is left empty, giving "/Default" rather than "//Default".
    for (const QString& name : subfolders)
        candidates << (folder == QLatin1String("/") ? QString() : folder) + QLatin1Char('/') + name;

    std::optional<QString> best;
    qint64 bestDate = 0;
    // A database that cannot be examined is only noted, because another candidate may still work;
    // the error is thrown only when none does.
    std::optional<std::system_error> lastError;
    for (const QString& candidate : candidates) {
        for (const QString& database : source.cookieDatabaseNames()) {
            const QString path = candidate + QLatin1Char('/') + database;
            struct stat info {};
            if (::stat(QFile::encodeName(path).constData(), &info) != 0) {
                const int code = errno;
                if (!isMissing(code))
                    lastError.emplace(code, std::generic_category(), QFile::encodeName(path).toStdString());
                continue;
            }
            if (!S_ISREG(info.st_mode))
                continue;
            // Nanoseconds, so that databases written within the same second still compare: 5 s and
            // 20 ns give 5000000020.
            const qint64 date = qint64(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
            // Only a strictly newer date replaces the choice, so on a tie the earlier candidate
            // stays: the folder itself, then the subfolders in sorted order.
            if (!best || date > bestDate) {
                best = candidate;
                bestDate = date;
            }
        }
    }
    if (best)
        return *best;
    if (lastError)
        throw *lastError;
    throw DownloadError::sessionRequired(
        QStringLiteral("No ") + source.title() +
        QStringLiteral(" cookie database was found in this folder. Sign in to YouTube in a regular browser window, "
                       "then choose that profile folder in Settings \u2192 YouTube sign-in. Private or Guest "
                       "windows cannot supply a saved session.\nFolder: ") +
        folder);
}

std::shared_ptr<BrowserSessionAccess> BrowserSessionAccess::open(YouTubeSessionSource source, const QString& profile)
{
    auto access = std::make_shared<BrowserSessionAccess>();
    // Safari counts as a browser but has no data folder here, so it gets the empty object just as
    // none and file do.
    if (!source.isBrowser() || source == YouTubeSessionSource::safari)
        return access;

    const QString defaultFolder = defaultDirectory(source).value_or(QString());
    QString folder;
    if (profile.isEmpty()) {
        folder = defaultFolder;
    } else {
        const QString expanded = expandTilde(profile);
        // Text that is not absolute is joined to the default folder as typed: for chrome, "Profile
        // 1" means .config/google-chrome/Profile 1 under the home folder.
        folder = expanded.startsWith(QLatin1Char('/')) ? withoutTrailingSlashes(expanded)
                                                       : defaultFolder + QLatin1Char('/') + profile;
    }

    // A folder the user chose in the sign-in settings is remembered by its path; it is used only for exactly
    // that path. It has "expired" when the folder is gone.
    platform::SettingsStore& settings = platform::SettingsStore::shared();
    const QVariant bookmarkPath = settings.value(platform::settingskeys::youtubeProfileBookmarkPath);
    const QVariant bookmark = settings.value(platform::settingskeys::youtubeProfileBookmark);
    if (bookmarkPath.isValid() && bookmarkPath.toString() == folder &&
        bookmark.metaType().id() == QMetaType::QByteArray) {
        // The saved bytes are read as a UTF-8 path. Anything but an absolute path to an existing
        // folder ends the call; there is no falling back to the requested folder.
        const QString resolved = QString::fromUtf8(bookmark.toByteArray());
        if (!resolved.startsWith(QLatin1Char('/')) || !QFileInfo(resolved).isDir())
            throw expiredAccess();
        folder = withoutTrailingSlashes(resolved);
    }

    try {
        access->profileURL = locateProfile(folder, source);
    } catch (const DownloadError&) {
        // Already worded for the user, so it passes through unchanged.
        throw;
    } catch (const std::system_error& error) {
        // A missing folder and an unreadable one get different advice. The second message also
        // shows the errno value, so a refused access (EACCES, 13 on Linux) ends in "POSIX 13".
        if (isMissing(error.code().value()))
            throw DownloadError::sessionRequired(
                QStringLiteral("The ") + source.title() +
                QStringLiteral(" profile folder doesn\u2019t exist. Open that browser once, then use Choose browser "
                               "folder in Settings \u2192 YouTube sign-in.\nFolder: ") +
                folder);
        throw DownloadError::sessionRequired(
            QStringLiteral("Vantle cannot read the ") + source.title() +
            QStringLiteral(" profile folder. Choose it using Choose browser folder in Settings \u2192 YouTube "
                           "sign-in. If the system still blocks access, review Privacy & Security or use an "
                           "exported cookies.txt file.\nFolder: ") +
            folder + QStringLiteral("\nDetails: POSIX ") + QString::number(error.code().value()));
    }
    return access;
}
