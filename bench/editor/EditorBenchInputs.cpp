/*
 * Makes the editor benchmarks' media with ffmpeg's synthetic picture and sine sources and keeps it
 * in one folder. A file is encoded under a temporary name and gets its final name only after
 * ffmpeg has succeeded, so finding the final name is enough to reuse it.
 */
#include "EditorBenchInputs.h"

#include "engine/common/ToolLookup.h"
#include "platform/ProcessHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace editorbench {

namespace {

QString benchFolder()
{
    QString folder = qEnvironmentVariable("VANTLE_BENCH_DIR");
    if (folder.isEmpty())
        folder = QDir::temp().filePath(QStringLiteral("vantle-editor-bench"));
    QDir().mkpath(folder);
    return folder;
}

} // namespace

int iterations(int byDefault)
{
    // ok stays false when the variable is unset or not an integer; zero and negative numbers also
    // fall back to byDefault.
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VANTLE_BENCH_ITERATIONS", &ok);
    return ok && value > 0 ? value : byDefault;
}

QString makeInput(const QString& name, const QString& source, const QStringList& videoOptions)
{
    const QString path = QDir(benchFolder()).filePath(name);
    // Only the name is compared: a changed source or changed videoOptions needs a new name, or the
    // old file is used.
    if (QFileInfo::exists(path))
        return path;
    platform::ProcessOptions options;
    options.program = YTDLPService::executable(QStringLiteral("ffmpeg")).value_or(QString());
    // The sine source has no end of its own; -shortest ends the file with the picture.
    options.arguments = {QStringLiteral("-nostdin"),
                         QStringLiteral("-v"),
                         QStringLiteral("error"),
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         source,
                         QStringLiteral("-f"),
                         QStringLiteral("lavfi"),
                         QStringLiteral("-i"),
                         QStringLiteral("sine=sample_rate=48000"),
                         QStringLiteral("-shortest"),
                         QStringLiteral("-c:v"),
                         QStringLiteral("libx264"),
                         QStringLiteral("-preset"),
                         QStringLiteral("veryfast")};
    // The temporary name still ends in .mp4 because ffmpeg picks the container from the extension.
    options.arguments << videoOptions << QStringLiteral("-c:a") << QStringLiteral("aac")
                      << path + QStringLiteral(".part.mp4");
    const auto output = platform::runToCompletion(platform::ProcessHandle::create(options));
    if (output.exit.code != 0 || !QFile::rename(path + QStringLiteral(".part.mp4"), path))
        throw std::runtime_error(output.standardError.toStdString());
    return path;
}

} // namespace editorbench
