/*
 * Finds external tools and prepares what yt-dlp is started with. A lookup builds an ordered folder
 * list from the resource folder, the home folder and PATH, and takes the first match. The same
 * resource folders go to the front of a child's PATH, so tools started by yt-dlp are found there
 * first as well. Whether a given yt-dlp accepts a JavaScript runtime option is asked by running
 * it, and the answer is kept in a cache shared by all threads.
 */
#include "engine/common/ToolLookup.h"

#include "engine/common/DownloadError.h"

#include "platform/ProcessHandle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSysInfo>

#include <mutex>

#include <unistd.h>

namespace YTDLPService {

QString processorName()
{
    return QSysInfo::currentCpuArchitecture();
}

std::optional<QString> resourceDirectory()
{
    // The executable's own folder, read from the kernel rather than from QCoreApplication, whose cached
    // application path is not safe to read from several worker threads at once.
    char buffer[4096];
    // readlink adds no terminating zero, so the text below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return std::nullopt;
    const QString executablePath = QString::fromLocal8Bit(buffer, static_cast<qsizetype>(length));
    // An executable in /opt/app/bin leads to /opt/app/share/vantle; cleanPath resolves the ".." in
    // the text.
    const QString candidate =
        QDir::cleanPath(QFileInfo(executablePath).absolutePath() + QStringLiteral("/../share/vantle"));
    if (QFileInfo(candidate).isDir())
        return candidate;
    return std::nullopt;
}

QStringList toolSearchFolders(const std::optional<QString>& resourceDir, const QString& processor,
                              const QString& homeDir, const std::optional<QString>& pathVariable)
{
    QStringList folders;
    // The processor folder comes first, so a build for this processor wins over a general one of
    // the same name.
    if (resourceDir) {
        folders << *resourceDir + QStringLiteral("/Tools/") + processor;
        folders << *resourceDir + QStringLiteral("/Tools");
    }
    if (!homeDir.isEmpty())
        folders << QDir(homeDir).filePath(QStringLiteral(".local/bin"));
    folders << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin");
    if (pathVariable) {
        for (const QString& entry : pathVariable->split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
            // A relative entry such as "." would run whatever sits in the current folder.
            if (entry.startsWith(QLatin1Char('/')))
                folders << entry;
        }
    }
    return folders;
}

std::optional<QString> findExecutable(const QString& name, const QStringList& folders)
{
    // A name with a slash could lead out of the searched folders.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return std::nullopt;
    for (const QString& folder : folders) {
        const QFileInfo info(folder + QLatin1Char('/') + name);
        // Both tests are needed: folders usually carry the execute permission too.
        if (info.isFile() && info.isExecutable())
            return info.absoluteFilePath();
    }
    return std::nullopt;
}

std::optional<QString> executable(const QString& name)
{
    const QByteArray path = qgetenv("PATH");
    // qgetenv gives an empty array for an unset and for an empty PATH; the second call tells them
    // apart.
    const std::optional<QString> pathVariable =
        qEnvironmentVariableIsSet("PATH") ? std::optional<QString>(QString::fromLocal8Bit(path)) : std::nullopt;
    return findExecutable(name,
                          toolSearchFolders(resourceDirectory(), processorName(), QDir::homePath(), pathVariable));
}

QString requiredExecutable(const QString& name, const QString& displayName)
{
    const std::optional<QString> path = executable(name);
    if (!path)
        throw DownloadError::missingTool(displayName);
    return *path;
}

namespace {
// Guards g_supportByPath. It is held only for the lookup and the insert, not while yt-dlp runs, so
// a slow run does not block other threads. Two threads asking about the same new path may
// therefore both run it.
std::mutex g_supportMutex;
QHash<QString, bool> g_supportByPath;

bool ytdlpKnowsJsRuntimes(const QString& ytdlpPath)
{
    {
        std::lock_guard guard(g_supportMutex);
        const auto found = g_supportByPath.constFind(ytdlpPath);
        if (found != g_supportByPath.constEnd())
            return *found;
    }
    bool supported = false;
    try {
        platform::ProcessOptions options;
        options.program = ytdlpPath;
        options.arguments = {QStringLiteral("--ignore-config"), QStringLiteral("--help")};
        options.environment = toolEnvironment().toStringList();
        // runToCompletion starts the process itself.
        const auto output = platform::runToCompletion(platform::ProcessHandle::create(options));
        // All three must hold: output from a crashed or failed run proves nothing about the
        // option.
        supported = !output.exit.crashed && output.exit.code == 0 && output.standardOutput.contains("--js-runtimes");
    } catch (const std::exception&) {
        // A yt-dlp that cannot be run counts as not knowing the option.
        supported = false;
    }
    std::lock_guard guard(g_supportMutex);
    // A negative answer is remembered too, and stays until the cache is reset.
    g_supportByPath.insert(ytdlpPath, supported);
    return supported;
}
} // namespace

void resetJavascriptRuntimeSupportCache()
{
    std::lock_guard guard(g_supportMutex);
    g_supportByPath.clear();
}

QStringList javascriptRuntimeArguments(const std::optional<QString>& denoPath, const QString& ytdlpPath)
{
    // The order matters: without deno or a yt-dlp path, the costly --help run is skipped.
    if (!denoPath || ytdlpPath.isEmpty() || !ytdlpKnowsJsRuntimes(ytdlpPath))
        return {};
    return {QStringLiteral("--js-runtimes"), QStringLiteral("deno:") + *denoPath};
}

QStringList javascriptRuntimeArguments(const QString& ytdlpPath)
{
    return javascriptRuntimeArguments(executable(QStringLiteral("deno")), ytdlpPath);
}

QProcessEnvironment toolEnvironment(const QProcessEnvironment& base, const std::optional<QString>& resourceDir,
                                    const QString& processor)
{
    QProcessEnvironment env = base;
    QStringList parts;
    // The same two folders, in the same order, as at the head of toolSearchFolders.
    if (resourceDir) {
        parts << *resourceDir + QStringLiteral("/Tools/") + processor;
        parts << *resourceDir + QStringLiteral("/Tools");
    }
    // An empty PATH adds no entry (an empty entry would mean the current folder).
    if (const QString oldPath = base.value(QStringLiteral("PATH")); !oldPath.isEmpty())
        parts << oldPath;
    // Without any folder PATH is removed rather than set to an empty text.
    if (parts.isEmpty())
        env.remove(QStringLiteral("PATH"));
    else
        env.insert(QStringLiteral("PATH"), parts.join(QLatin1Char(':')));
    env.insert(QStringLiteral("DENO_NO_UPDATE_CHECK"), QStringLiteral("1"));
    return env;
}

QProcessEnvironment toolEnvironment()
{
    return toolEnvironment(QProcessEnvironment::systemEnvironment(), resourceDirectory(), processorName());
}

} // namespace YTDLPService
