/*
 * Makes the media files the converter tests need and offers small ffprobe helpers to look inside
 * files. Each recipe joins argument lists, inputs first and codec options after, and hands them to
 * ensure(), which runs ffmpeg once and keeps the result in a cache folder. writeOnce() does the
 * same for plain bytes. Later calls return the cached path without running ffmpeg. A file that
 * cannot be made raises std::runtime_error, whereas a failed probe reads as a file without
 * streams.
 */
#include "ConverterMedia.h"

#include "MediaFixtures.h"
#include "ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <cstdio>
#include <stdexcept>

namespace convertertest {

namespace {

// Bump when a recipe changes.
const QString kFolder = QStringLiteral("converter-v1");

// mkpath succeeds when the folder already exists, so this can be called for every path.
QString cacheFolder()
{
    const QString folder = QDir(vantle::test::MediaFixtures::cacheFolder()).filePath(kFolder);
    QDir().mkpath(folder);
    return folder;
}

// Makes the file once. ffmpeg writes a private temporary name that is then renamed into place, so
// test processes running side by side never see a half file (two may both make it; the last rename wins
// with the same content).
QString ensure(const QString& name, const QStringList& arguments)
{
    const QString finalPath = QDir(cacheFolder()).filePath(name);
    // Existence is the sole test, so a changed recipe under the same name has no effect until
    // kFolder changes too.
    if (QFileInfo::exists(finalPath))
        return finalPath;
    // ffmpeg picks the container from the output suffix unless -f is given, so the temporary name
    // keeps it: h264.m4v is first written as .tmp-<uuid>.m4v.
    const QString suffix = QFileInfo(name).suffix();
    const QString temporary =
        QDir(cacheFolder())
            .filePath(QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') +
                      suffix);
    // Without -nostdin ffmpeg could read from the terminal of the test run. The error log level
    // keeps standard error short enough to quote in the exception.
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y")};
    args += arguments;
    // The output goes last because ffmpeg applies options to the file that follows them.
    args << temporary;
    const auto result = vantle::test::runTool(vantle::test::findTool(QStringLiteral("ffmpeg")), args, 180000);
    if (!result.succeeded()) {
        QFile::remove(temporary);
        throw std::runtime_error(
            ("converter media: ffmpeg failed for " + name + ": " + QString::fromUtf8(result.standardError))
                .toStdString());
    }
    // std::rename replaces an existing target on POSIX systems, while QFile::rename refuses to,
    // which would make the slower of two processes fail. Both names are in the same folder, so the
    // move stays on one file system.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(finalPath).constData()) != 0) {
        QFile::remove(temporary);
        throw std::runtime_error("converter media: cannot rename " + temporary.toStdString());
    }
    return finalPath;
}

// Writes a small file once, atomically (temporary name, then rename).
QString writeOnce(const QString& name, const QByteArray& data)
{
    const QString finalPath = QDir(cacheFolder()).filePath(name);
    if (QFileInfo::exists(finalPath))
        return finalPath;
    // No suffix is needed here, as no tool chooses a format from this name.
    const QString temporary =
        QDir(cacheFolder()).filePath(QStringLiteral(".tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QFile file(temporary);
    // A short write counts as a failure, and flush brings out errors that buffering would hide
    // until close.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        throw std::runtime_error("converter media: cannot write " + temporary.toStdString());
    file.close();
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(finalPath).constData()) != 0)
        throw std::runtime_error("converter media: cannot rename " + temporary.toStdString());
    return finalPath;
}

// Arguments for one generated picture input at 25 frames per second, so the defaults give 25
// frames. Its place in the recipe sets its ffmpeg input number.
QStringList video(const QString& size = QStringLiteral("160x90"), int seconds = 1)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=s=%1:r=25:d=%2").arg(size).arg(seconds)};
}

// Arguments for one sine input. Give it the same length as the picture, as the long recipes do, or
// the streams end at different times.
QStringList tone(int seconds = 1)
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=f=440:d=%1:sample_rate=48000").arg(seconds)};
}

// The fastest preset, since the tests care about codec and pixel format rather than compression.
QStringList x264(const QString& pixelFormat = QStringLiteral("yuv420p"))
{
    return {QStringLiteral("-c:v"),      QStringLiteral("libx264"),  QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), pixelFormat};
}

// Built during static initialisation, like kFolder, so recipes must not be called from static
// initialisers in other source files.
const QStringList kAac = {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("64k")};

// Returns an empty array when ffprobe fails or reports no streams, so callers cannot tell these
// cases apart.
QJsonArray probeStreams(const QString& file)
{
    const auto result = vantle::test::runTool(ffprobePath(), {QStringLiteral("-v"), QStringLiteral("error"),
                                                              QStringLiteral("-show_entries"),
                                                              QStringLiteral("stream=codec_type,codec_name"),
                                                              QStringLiteral("-of"), QStringLiteral("json"), file});
    if (!result.succeeded())
        return {};
    return QJsonDocument::fromJson(result.standardOutput).object().value(QStringLiteral("streams")).toArray();
}

} // namespace

QString ffprobePath()
{
    return vantle::test::findTool(QStringLiteral("ffprobe"));
}

// Gives the codec of the first stream of that type in file order, or a null string if there is
// none.
QString probeCodec(const QString& file, const QString& type)
{
    for (const auto& stream : probeStreams(file)) {
        if (stream.toObject().value(QStringLiteral("codec_type")).toString() == type)
            return stream.toObject().value(QStringLiteral("codec_name")).toString();
    }
    return {};
}

// For twoAudioMkv() this gives 2 for "audio" and 1 for "video". A failed probe gives 0.
int countStreams(const QString& file, const QString& type)
{
    int count = 0;
    for (const auto& stream : probeStreams(file))
        count += stream.toObject().value(QStringLiteral("codec_type")).toString() == type ? 1 : 0;
    return count;
}

QString h264Mp3Mp4()
{
    return ensure(QStringLiteral("h264-mp3.mp4"),
                  video() + tone() + x264() + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame")});
}

QString h264M4v()
{
    return ensure(QStringLiteral("h264.m4v"), video() + tone() + x264() + kAac);
}

// x265 writes its own log, which ffmpeg's -loglevel does not control, hence the separate
// parameter. The hvc1 tag is the HEVC form that Apple players accept, and -f mp4 overrides the
// container choice that the .m4v suffix would bring.
QString hevc10M4v()
{
    return ensure(QStringLiteral("hevc10.m4v"),
                  video() + tone() +
                      QStringList{QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"),
                                  QStringLiteral("ultrafast"), QStringLiteral("-x265-params"),
                                  QStringLiteral("log-level=error"), QStringLiteral("-pix_fmt"),
                                  QStringLiteral("yuv420p10le"), QStringLiteral("-tag:v"), QStringLiteral("hvc1")} +
                      kAac + QStringList{QStringLiteral("-f"), QStringLiteral("mp4")});
}

// The suffix matters to the playable check, which accepts this audio codec under .mov but not
// under .mp4.
QString pcmMov()
{
    return ensure(QStringLiteral("pcm.mov"),
                  video() + tone() + x264() + QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le")});
}

// The tone comes first here, so audio is input 0 and the red picture is input 1, the reverse of
// the other recipes. One frame marked attached_pic becomes the cover, which ffprobe still lists as
// a 64x64 png video stream.
QString coverArtMp3()
{
    return ensure(QStringLiteral("cover.mp3"),
                  tone() + QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                       QStringLiteral("color=c=red:s=64x64:d=1"), QStringLiteral("-map"),
                                       QStringLiteral("0:a"), QStringLiteral("-map"), QStringLiteral("1:v"),
                                       QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-c:a"),
                                       QStringLiteral("libmp3lame"), QStringLiteral("-c:v"), QStringLiteral("png"),
                                       QStringLiteral("-disposition:v"), QStringLiteral("attached_pic"),
                                       QStringLiteral("-id3v2_version"), QStringLiteral("3")});
}

// The explicit -f wins over the suffix, so the content is Matroska although the name says .mp4.
QString matroskaAsMp4()
{
    return ensure(QStringLiteral("matroska.mp4"),
                  video() + tone() + x264() + kAac + QStringList{QStringLiteral("-f"), QStringLiteral("matroska")});
}

// The codec and container match a playable file, leaving the pixel format as the one reason to
// reject it.
QString yuv444Mp4()
{
    return ensure(QStringLiteral("yuv444.mp4"), video() + tone() + x264(QStringLiteral("yuv444p")) + kAac);
}

// The filter shrinks the 32x32 source to a single pixel. yuv444p is needed because yuv420p halves
// the colour planes, and x264 then rejects odd sizes.
QString oddSizeMp4()
{
    return ensure(QStringLiteral("one-pixel.mp4"), video(QStringLiteral("32x32")) + tone() +
                                                       QStringList{QStringLiteral("-vf"), QStringLiteral("scale=1:1")} +
                                                       x264(QStringLiteral("yuv444p")) + kAac);
}

// Inputs are numbered in order: 0 the picture, 1 the 440 Hz tone, 2 the 880 Hz tone, 3 the
// subtitles. The explicit maps are needed because ffmpeg otherwise picks a single audio stream.
QString twoAudioMkv()
{
    // Has to exist before ffmpeg runs, since it is one of the inputs.
    const QString subtitles = writeOnce(QStringLiteral("two-audio.srt"), "1\n00:00:00,000 --> 00:00:00,900\nHello\n");
    return ensure(QStringLiteral("two-audio.mkv"),
                  video() + tone() +
                      QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("sine=f=880:d=1:sample_rate=48000"), QStringLiteral("-i"), subtitles,
                                  QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"),
                                  QStringLiteral("1:a"), QStringLiteral("-map"), QStringLiteral("2:a"),
                                  QStringLiteral("-map"), QStringLiteral("3:s")} +
                      x264() + kAac + QStringList{QStringLiteral("-c:s"), QStringLiteral("srt")});
}

// Sixty seconds at 25 frames per second, so 1500 frames, in a video codec that the playable check
// does not accept.
QString longMpeg4Mkv()
{
    return ensure(QStringLiteral("long-mpeg4.mkv"), video(QStringLiteral("320x180"), 60) + tone(60) +
                                                        QStringList{QStringLiteral("-c:v"), QStringLiteral("mpeg4"),
                                                                    QStringLiteral("-q:v"), QStringLiteral("8")} +
                                                        kAac);
}

// Thirty seconds, or 750 frames, already in H.264 and AAC.
QString longH264Mp4()
{
    return ensure(QStringLiteral("long-h264.mp4"), video(QStringLiteral("320x180"), 30) + tone(30) + x264() + kAac);
}

// Exists and has a video suffix, so inspection gets past the not-found case and fails on the
// content.
QString textAsMp4()
{
    return writeOnce(QStringLiteral("text.mp4"), "This is not a video, only some text.\n");
}

} // namespace convertertest
