#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

// Where the external tools are found and what every yt-dlp run is given.
namespace YTDLPService {

// The application's resource folder: share/vantle beside the executable's install prefix
// (<prefix>/bin/vantle -> <prefix>/share/vantle). Absent when there is no such folder.
std::optional<QString> resourceDirectory();

// The folders searched for a tool, in order: the processor tool folder, the resource folder's "Tools",
// ~/.local/bin, /usr/local/bin, /usr/bin, then every absolute PATH entry in PATH order (empty and
// relative entries are skipped). Duplicates are kept. Pure, for tests.
QStringList toolSearchFolders(const std::optional<QString>& resourceDir, const QString& processorName,
                              const QString& homeDir, const std::optional<QString>& pathVariable);
// The first folder holding an executable regular file of that name.
std::optional<QString> findExecutable(const QString& name, const QStringList& folders);

// Looks a tool up ("yt-dlp", "deno", "ffmpeg", "ffprobe") in the folders above; absent when not found.
std::optional<QString> executable(const QString& name);
// The same, throwing DownloadError::missingTool(displayName) ("yt-dlp", "FFmpeg", "ffprobe") when absent.
QString requiredExecutable(const QString& name, const QString& displayName);

// "--js-runtimes" and "deno:<path>" when deno is found and the yt-dlp at ytdlpPath knows the option
// (asked once per yt-dlp path with --help and remembered); otherwise nothing.
QStringList javascriptRuntimeArguments(const QString& ytdlpPath);
QStringList javascriptRuntimeArguments(const std::optional<QString>& denoPath, const QString& ytdlpPath);
// Forgets what --help answered (tests).
void resetJavascriptRuntimeSupportCache();

// The environment of every yt-dlp child: ours, with the two tool folders ahead of PATH and
// DENO_NO_UPDATE_CHECK=1.
QProcessEnvironment toolEnvironment();
QProcessEnvironment toolEnvironment(const QProcessEnvironment& base, const std::optional<QString>& resourceDir,
                                    const QString& processorName);

// The processor name used for the processor tool folder.
QString processorName();

} // namespace YTDLPService
