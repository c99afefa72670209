/*
 * Fetches one caption track with yt-dlp and reduces it to plain text, one line per cue. transcript
 * runs captionRun through withSessionFallback, which decides whether the sign-in session is used.
 * captionRun works in a temporary folder of its own: it builds the command with captionArguments,
 * waits for the process, finds the SRT file and passes its bytes through decodeCaptionFile and
 * plainTranscript. Cancellation, a failed run, a missing file, an unknown encoding and an empty
 * transcript each end in an exception, so a returned text is not empty.
 */
#include "engine/ytdlp/Captions.h"

#include "engine/common/CancellationError.h"
#include "engine/common/DownloadError.h"
#include "engine/common/ToolLookup.h"
#include "engine/common/ToolWriteFailure.h"
#include "engine/signin/YouTubeSessionContext.h"
#include "engine/ytdlp/DownloadRunner.h"
#include "engine/ytdlp/SessionFallback.h"
#include "engine/ytdlp/YouTubeErrors.h"
#include "platform/Files.h"
#include "platform/ProcessHandle.h"
#include "platform/TempFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringDecoder>

#include <cerrno>

#include <sys/statvfs.h>

namespace YTDLPService {

namespace {

// Whether the disk that holds folder has (next to) no space left.
bool hasNoSpaceLeft(const QString& folder)
{
    // A failed query counts as "space left", so the caller goes on to report the tool's own error.
    struct statvfs info;
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return false;
    // f_bavail counts the blocks open to ordinary users, in units of f_frsize. With 4096-byte
    // blocks, 3 free blocks (12288 bytes) count as full and 4 (16384 bytes) do not.
    return qint64(info.f_bavail) * qint64(info.f_frsize) < 16 * 1024;
}

QString captionRun(const QUrl& url, const SubtitleTrack& track, bool useSession,
                   const std::shared_ptr<AnalysisControl>& control)
{
    control->checkCancellation();
    // Both tools are looked up before anything is created, so a missing one leaves no folder
    // behind.
    const QString tool = requiredExecutable(QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp"));
    const QString ffmpeg = requiredExecutable(QStringLiteral("ffmpeg"), QStringLiteral("FFmpeg"));

    const QString folder = platform::makePrivateTempFolder(QStringLiteral("VantleTranscript-"));
    // Set up before the session is made, because make can throw. Guards run in reverse order, so
    // the session is cleaned up first and this folder is removed last, after its files have been
    // read.
    const auto removeFolder = qScopeGuard([&folder]() { platform::removeFolder(folder); });

    YouTubeSessionContext session = YouTubeSessionContext::make(url, useSession);
    const auto cleanUp = qScopeGuard([&session]() { session.cleanUp(); });

    platform::ProcessOptions options;
    options.program = tool;
    options.arguments =
        captionArguments(url, track, ffmpeg, folder, javascriptRuntimeArguments(tool), session.arguments);
    options.environment = toolEnvironment().toStringList();
    // yt-dlp writes its errors to stderr; merged, they arrive in the one output that is searched
    // for the cause below.
    options.mergeStderrIntoStdout = true;
    const auto process = platform::ProcessHandle::create(std::move(options));
    control->launch(process);

    // The output is read before waiting for the exit: a process that fills a pipe nobody drains
    // stops and would never end.
    const QString output = QString::fromUtf8(process->readAll().first);
    const platform::ProcessExit exit = process->waitForExit();
    // Cancellation is tested before the exit status, since a process that was stopped also looks
    // like a failed one and the user would see an error for their own cancel.
    control->checkCancellation();
    if (process->terminationRequested())
        throw CancellationError();

    if (exit.crashed || exit.code != 0) {
        // The captions could not be written whole: yt-dlp names the cause, ffmpeg's conversion only says it
        // failed, on a disk left without space.
        int writeError = ToolWriteFailure::inOutput(output);
        // Free space is examined only when the output names no write error, and while the folder
        // still exists: the guard removes it, and with it the partial files, on leaving.
        if (writeError == 0 && hasNoSpaceLeft(folder))
            writeError = ENOSPC;
        if (writeError != 0)
            throw DownloadError::commandFailed(platform::files::writeFailureText(writeError, QDir::tempPath()));
        // Only the last 1800 characters are passed on; the message that ended the run comes near
        // the end of the output.
        throw userFacingError(output.right(1800), url, useSession);
    }

    QString captionFile;
    // Sorted by name, so the choice is repeatable if the language pattern matched several tracks:
    // caption.en.srt is taken before caption.fr.srt.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().toLower() == QLatin1String("srt")) {
            captionFile = entry.absoluteFilePath();
            break;
        }
    }
    // yt-dlp can end with status 0 without having written any captions, so success alone does not
    // prove there is a file.
    if (captionFile.isEmpty())
        throw DownloadError::commandFailed(
            QStringLiteral("This caption track could not be downloaded. Try another language or video."));

    QFile file(captionFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(file.errorString().toStdString());
    const std::optional<QString> text = decodeCaptionFile(file.readAll());
    if (!text)
        throw DownloadError::commandFailed(QStringLiteral("The captions use an unsupported text encoding."));
    QString plain = plainTranscript(*text);
    // A well-formed file can still hold nothing but empty cues, which leaves no text.
    if (plain.isEmpty())
        throw DownloadError::commandFailed(
            QStringLiteral("This caption track is empty. Try another language or video."));
    return plain;
}

void replaceAll(QString& text, QLatin1String from, QLatin1String to)
{
    text.replace(from, to);
}

// Caption text as read: tags removed, runs of blanks collapsed, trimmed, the five basic entities decoded
// one after the other.
QString cleanCaptionText(QString text)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]+>"));
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    // Tags go before the entities are decoded. In the other order, an escaped less-than sign in
    // the spoken text would turn into a real one and could be removed as the start of a tag.
    text.remove(tags);
    text.replace(blanks, QStringLiteral(" "));
    text = text.trimmed();
    replaceAll(text, QLatin1String("&amp;"), QLatin1String("&"));
    replaceAll(text, QLatin1String("&lt;"), QLatin1String("<"));
    replaceAll(text, QLatin1String("&gt;"), QLatin1String(">"));
    replaceAll(text, QLatin1String("&quot;"), QLatin1String("\""));
    replaceAll(text, QLatin1String("&#39;"), QLatin1String("'"));
    return text;
}

} // namespace

QStringList captionArguments(const QUrl& url, const SubtitleTrack& track, const QString& ffmpegPath,
                             const QString& folder, const QStringList& javascriptRuntime,
                             const QStringList& sessionArguments)
{
    // --ignore-config keeps the user's own yt-dlp settings from changing the result. SRT is
    // preferred and other formats are converted to it, because captionRun looks only for that
    // suffix. --paths and the fixed output name keep the file inside the run's folder.
    QStringList args{
        QStringLiteral("--ignore-config"),
        QStringLiteral("--no-playlist"),
        QStringLiteral("--no-warnings"),
        QStringLiteral("--skip-download"),
        QStringLiteral("--socket-timeout"),
        QStringLiteral("20"),
        QStringLiteral("--retries"),
        QStringLiteral("2"),
        track.automatic ? QStringLiteral("--write-auto-subs") : QStringLiteral("--write-subs"),
        QStringLiteral("--sub-langs"),
        subtitleLanguagePattern(track.code),
        QStringLiteral("--sub-format"),
        QStringLiteral("srt/vtt/best"),
        QStringLiteral("--convert-subs"),
        QStringLiteral("srt"),
        // ffmpeg 5.1 exits 0 when it cannot write the end of its file (a full disk): the caption file would be
        // cut short and read as the whole transcript. With -xerror it fails, and so does the run.
        QStringLiteral("--postprocessor-args"),
        QStringLiteral("SubtitlesConvertor:-xerror"),
        QStringLiteral("--ffmpeg-location"),
        QFileInfo(ffmpegPath).absolutePath(),
        QStringLiteral("--paths"),
        folder,
        QStringLiteral("--output"),
        QStringLiteral("caption.%(ext)s"),
    };
    args << javascriptRuntime << sessionArguments;
    // Everything after "--" is an address, not an option, so the runtime and session options must
    // be added before it.
    args << QStringLiteral("--") << url.toString(QUrl::FullyEncoded);
    return args;
}

QString transcript(const QUrl& url, const SubtitleTrack& track, const std::shared_ptr<AnalysisControl>& control)
{
    // A null control is replaced by a fresh one, so captionRun can use it without testing. Each
    // attempt shares this token, while its folder and session are its own.
    const std::shared_ptr<AnalysisControl> token = control ? control : std::make_shared<AnalysisControl>();
    return withSessionFallback(url, [&](bool useSession) { return captionRun(url, track, useSession, token); });
}

// UTF-8 is tried first because it is strict: text in another encoding seldom passes. UTF-16
// accepts almost any even number of bytes, so trying it first would turn ordinary UTF-8 captions
// into wrong characters. Empty data gives an empty text, not an absent one.
std::optional<QString> decodeCaptionFile(const QByteArray& data)
{
    {
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString text = utf8.decode(data);
        if (!utf8.hasError())
            return text;
    }
    // UTF-16 uses units of two bytes, so an odd length such as 5 cannot be whole.
    if (data.size() % 2 != 0)
        return std::nullopt;
    QStringDecoder utf16(QStringDecoder::Utf16);
    QString text = utf16.decode(data);
    if (utf16.hasError())
        return std::nullopt;
    // Qt passes unpaired surrogates through; they are not text.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a single character, and both are stepped over:
        // D83D DE00 passes. D83D alone, even as the last unit, makes the data count as
        // undecodable.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return std::nullopt;
    }
    return text;
}

QString plainTranscript(const QString& srt)
{
    QString text = srt;
    // The pair must go first. Replacing the single carriage return first would make two line feeds
    // of each CR LF, and every line would then look like a block of its own.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QStringList kept;
    QString previousLastLine; // the last non-empty line of the cue before, cleaned
    const QStringList blocks = text.split(QLatin1String("\n\n"));
    for (const QString& block : blocks) {
        const QStringList lines = block.split(QLatin1Char('\n'));
        qsizetype timing = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // The timing line is searched for, not expected at a fixed place, so the cue number or
            // an extra blank line above it is skipped. A block without one holds no cue and is
            // dropped.
            if (lines[i].contains(QLatin1String("-->"))) {
                timing = i;
                break;
            }
        }
        if (timing < 0)
            continue;
        QStringList cueLines = lines.mid(timing + 1);
        // Automatic captions roll: each cue repeats the last line of the cue before it above its new line
        // ("A\nB", then "B\nC"). That repeated line is dropped, so every line is read once. Cues that do not
        // repeat a line (manual captions) are left as they are.
        QStringList cleanedLines;
        for (const QString& line : cueLines) {
            const QString cleaned = cleanCaptionText(line);
            if (!cleaned.isEmpty())
                cleanedLines << cleaned;
        }
        if (!cleanedLines.isEmpty() && !previousLastLine.isEmpty() && cleanedLines.first() == previousLastLine) {
            // cueLines still holds the raw lines, including ones that clean to nothing, so the
            // repeated line may not be at index 0. The first line with text is the one that
            // matched above.
            for (qsizetype i = 0; i < cueLines.size(); ++i) {
                if (!cleanCaptionText(cueLines[i]).isEmpty()) {
                    cueLines.removeAt(i);
                    break;
                }
            }
        }
        // Taken from the full cue, before the removal. After "A\nB" and "B\nC", a cue with only
        // "C" is recognised as a repeat and adds nothing. A cue without text clears the memory, so
        // the next cue is kept whole.
        previousLastLine = cleanedLines.isEmpty() ? QString() : cleanedLines.last();

        // Joined first and cleaned afterwards, so a tag that spans two lines is removed as well.
        // The lines cleaned above serve only for the comparison.
        const QString cue = cleanCaptionText(cueLines.join(QLatin1Char(' ')));
        // Catches a whole cue shown twice in a row: for "A\nB" twice, the first line "A" differs
        // from the last line "B", so nothing was dropped above, but the joined "A B" equals the
        // one kept before.
        if (!cue.isEmpty() && (kept.isEmpty() || kept.last() != cue))
            kept << cue;
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace YTDLPService
