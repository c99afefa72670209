/*
 * Produces short media files, captions, a web page and DASH and HLS folders once, and keeps them
 * in a versioned cache that several test processes can share. A fixture function names its item
 * and hands a recipe to a common helper, which returns the cached path if it exists and otherwise
 * runs the recipe in a temporary folder under a lock and renames the result into place. The media
 * recipes run ffmpeg on synthetic sources, so no input files are needed. Failures are thrown as
 * std::runtime_error. One function mounts the fixtures on a loopback server and returns their
 * URLs.
 */
#include "MediaFixtures.h"

#include "LoopbackHttpServer.h"
#include "ToolRunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <stdexcept>

#ifndef VANTLE_FIXTURE_CACHE_DIR
#error "VANTLE_FIXTURE_CACHE_DIR must be defined by the build"
#endif

namespace vantle::test {

namespace {

// Bump when a recipe below changes, so old build trees regenerate.
constexpr auto kFixtureVersion = "v1";

// Shared by both caption writers and captionText(), so tests compare against the text that was
// written. Changing it without a new kFixtureVersion would leave old caption files in the cache
// that no longer match.
const char* const kCaptions[] = {"Hello from the first caption", "And the second one"};

// A function-local static is created on first use and its initialisation is thread-safe. The mutex
// is not recursive, so a recipe, which runs while it is held, must not ask for another fixture.
std::mutex& processMutex()
{
    static std::mutex mutex;
    return mutex;
}

QString ffmpegPath()
{
    const QString path = findTool(QStringLiteral("ffmpeg"));
    if (path.isEmpty())
        throw std::runtime_error("MediaFixtures: ffmpeg was not found on PATH");
    return path;
}

// -nostdin keeps ffmpeg from reading the test's input, and -y lets it overwrite without asking.
// With the log level at error, standard error holds little but the reason for a failure, which
// goes into the exception with the arguments.
void runFfmpeg(const QStringList& arguments, const QString& workingFolder)
{
    QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                     QStringLiteral("error"), QStringLiteral("-y")};
    args += arguments;
    // Output names are relative to the working folder.
    const ToolResult result = runTool(ffmpegPath(), args, 180000, workingFolder);
    if (!result.succeeded())
        throw std::runtime_error(
            ("MediaFixtures: ffmpeg failed (" + args.join(u' ') + "): " + QString::fromUtf8(result.standardError))
                .toStdString());
}

// Input 0 is a two-second test picture at 25 frames per second, 50 frames in all, and input 1, if
// wanted, a 440 Hz tone of the same length. The -map options of the DASH and HLS recipes rely on
// this order. "-f lavfi" is repeated because it applies only to the next input.
QStringList lavfiInputs(const QString& size, bool withAudio = true)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=s=%1:r=25:d=2").arg(size)};
    if (withAudio)
        args += {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=f=440:d=2:sample_rate=48000")};
    return args;
}

QStringList audioInput()
{
    return {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=f=440:d=2:sample_rate=48000")};
}

// At 25 frames per second, -g 25 puts a key frame at least once a second. The HLS recipe needs
// that, since its one-second segments can start only at key frames.
const QStringList kH264 = {QStringLiteral("-c:v"),      QStringLiteral("libx264"),  QStringLiteral("-preset"),
                           QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                           QStringLiteral("-g"),        QStringLiteral("25")};
const QStringList kAac = {QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"),
                          QStringLiteral("64k"),  QStringLiteral("-ac"), QStringLiteral("2")};

// Fails on a short write as well as on a failed open. The flush hands Qt's buffer to the system,
// so a full disk is noticed here and not lost in the destructor.
bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(data) == data.size() && file.flush();
}

// Two cues of one second each, covering the two seconds of the clips. Starting from a QByteArray
// makes + join the text; two plain char pointers could not be added.
QByteArray vttText()
{
    return QByteArray("WEBVTT\n\n00:00:00.000 --> 00:00:01.000\n") + kCaptions[0] +
           "\n\n00:00:01.000 --> 00:00:02.000\n" + kCaptions[1] + "\n";
}

// Same cues as the WebVTT text, but SRT numbers each cue and puts a comma before the milliseconds.
QByteArray srtText()
{
    return QByteArray("1\n00:00:00,000 --> 00:00:01,000\n") + kCaptions[0] + "\n\n2\n00:00:01,000 --> 00:00:02,000\n" +
           kCaptions[1] + "\n";
}

// Makes cacheFolder()/name once: under an exclusive lock file, `make` fills a fresh temporary folder,
// which is then renamed into place (or, for a single file, the file named `name` inside it is).
QString ensure(const QString& name, bool isFolder, const std::function<void(const QString& tempFolder)>& make)
{
    const QString cache = MediaFixtures::cacheFolder();
    const QString finalPath = QDir(cache).filePath(name);
    // Needs no lock, because an item appears under its final name only through the rename below,
    // when it is already complete.
    if (QFileInfo::exists(finalPath))
        return finalPath;

    // One mutex serves all names, so threads of this process make fixtures one at a time. The lock
    // file below keeps out other processes, and only those making the same item.
    std::lock_guard threadLock(processMutex());
    // The lock file is left in the cache after use. If it were deleted, a process waiting on the
    // old file and one creating a new file could both hold a lock at once.
    const QByteArray lockPath = QFile::encodeName(QDir(cache).filePath(QStringLiteral(".lock-") + name));
    // O_CLOEXEC keeps the descriptor out of the ffmpeg child; otherwise a child outliving a
    // crashed test process would go on holding the lock.
    const int lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd < 0)
        throw std::runtime_error("MediaFixtures: cannot open lock file " + lockPath.toStdString());
    // Releases the lock and closes the descriptor on each way out from here, whether by return or
    // by exception.
    struct Unlock {
        int fd;
        ~Unlock()
        {
            ::flock(fd, LOCK_UN);
            ::close(fd);
        }
    } unlock{lockFd};
    // flock blocks until the other holder is done. A signal can interrupt the wait with EINTR,
    // which is no failure, so the call is repeated.
    while (::flock(lockFd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw std::runtime_error("MediaFixtures: cannot lock " + lockPath.toStdString());
    }
    if (QFileInfo::exists(finalPath))
        return finalPath; // another process made it while we waited

    // The temporary folder sits inside the cache so that the rename stays on one file system,
    // where it is a single step. The UUID keeps it clear of leftovers from a run that was killed.
    const QString temp = QDir(cache).filePath(
        QStringLiteral(".tmp-%1-%2").arg(name, QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (!QDir().mkpath(temp))
        throw std::runtime_error("MediaFixtures: cannot create " + temp.toStdString());
    // A failed recipe must not leave partial output in the cache. The original exception is passed
    // on, so the caller sees the recipe's own message.
    try {
        make(temp);
    } catch (...) {
        QDir(temp).removeRecursively();
        throw;
    }
    // For "dash" the temporary folder itself becomes cache/dash; for "clip.mp4" only the file of
    // that name inside it is moved. A file recipe must therefore write exactly the name it was
    // registered under.
    const QString made = isFolder ? temp : QDir(temp).filePath(name);
    if (!QFileInfo::exists(made)) {
        QDir(temp).removeRecursively();
        throw std::runtime_error("MediaFixtures: " + name.toStdString() + " was not produced");
    }
    const bool renamed = ::rename(QFile::encodeName(made).constData(), QFile::encodeName(finalPath).constData()) == 0;
    // After a successful folder rename the temporary path no longer exists, so there is nothing to
    // remove. A moved file leaves its folder behind, and a failed rename leaves everything.
    if (!isFolder || !renamed)
        QDir(temp).removeRecursively();
    if (!renamed)
        throw std::runtime_error("MediaFixtures: cannot move " + name.toStdString() + " into place");
    return finalPath;
}

QString ensureFile(const QString& name, const std::function<void(const QString& tempFolder)>& make)
{
    return ensure(name, false, make);
}

QString ensureFolder(const QString& name, const std::function<void(const QString& tempFolder)>& make)
{
    return ensure(name, true, make);
}

} // namespace

// The environment variable, read at run time, wins over the build's macro of the same name; an
// empty value counts as unset. The version is a subfolder, so a new one starts with an empty
// cache. The result is absolute because ffmpeg runs in a different working folder.
QString MediaFixtures::cacheFolder()
{
    QString base = qEnvironmentVariable("VANTLE_FIXTURE_CACHE_DIR");
    if (base.isEmpty())
        base = QStringLiteral(VANTLE_FIXTURE_CACHE_DIR);
    const QString folder = QDir(base).filePath(QString::fromLatin1(kFixtureVersion));
    if (!QDir().mkpath(folder))
        throw std::runtime_error("MediaFixtures: cannot create the cache folder " + folder.toStdString());
    return QFileInfo(folder).absoluteFilePath();
}

// +faststart moves the MP4 index to the front, so a client can start playing before it has the end
// of the file. -shortest ends the output with the shorter stream.
QString MediaFixtures::mp4()
{
    return ensureFile(QStringLiteral("clip.mp4"), [](const QString& temp) {
        runFfmpeg(lavfiInputs(QStringLiteral("640x360")) + kH264 + kAac +
                      QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                                  QStringLiteral("-shortest"), QStringLiteral("clip.mp4")},
                  temp);
    });
}

QString MediaFixtures::smallMp4()
{
    return ensureFile(QStringLiteral("small.mp4"), [](const QString& temp) {
        runFfmpeg(lavfiInputs(QStringLiteral("320x180")) + kH264 + kAac +
                      QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                                  QStringLiteral("-shortest"), QStringLiteral("small.mp4")},
                  temp);
    });
}

// Passing false leaves out the tone input, so there is no audio stream to encode and nothing for
// -shortest to compare.
QString MediaFixtures::videoOnlyMp4()
{
    return ensureFile(QStringLiteral("video-only.mp4"), [](const QString& temp) {
        runFfmpeg(lavfiInputs(QStringLiteral("640x360"), false) + kH264 +
                      QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"),
                                  QStringLiteral("video-only.mp4")},
                  temp);
    });
}

// The realtime deadline with -cpu-used 8 trades VP9 quality for speed, which suits a fixture whose
// picture only has to be decodable. The tone's 48000 Hz is a rate Opus takes without resampling.
QString MediaFixtures::webm()
{
    return ensureFile(QStringLiteral("clip.webm"), [](const QString& temp) {
        runFfmpeg(lavfiInputs(QStringLiteral("320x180")) +
                      QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9"), QStringLiteral("-deadline"),
                                  QStringLiteral("realtime"), QStringLiteral("-cpu-used"), QStringLiteral("8"),
                                  QStringLiteral("-b:v"), QStringLiteral("200k"), QStringLiteral("-g"),
                                  QStringLiteral("25"), QStringLiteral("-c:a"), QStringLiteral("libopus"),
                                  QStringLiteral("-b:a"), QStringLiteral("48k"), QStringLiteral("-ac"),
                                  QStringLiteral("2"), QStringLiteral("-shortest"), QStringLiteral("clip.webm")},
                  temp);
    });
}

// libx265 logs through its own channel, so ffmpeg's -loglevel does not quiet it; the log-level in
// -x265-params does.
QString MediaFixtures::hevcMkv()
{
    return ensureFile(QStringLiteral("clip-hevc.mkv"), [](const QString& temp) {
        runFfmpeg(lavfiInputs(QStringLiteral("320x180")) +
                      QStringList{QStringLiteral("-c:v"), QStringLiteral("libx265"), QStringLiteral("-preset"),
                                  QStringLiteral("ultrafast"), QStringLiteral("-x265-params"),
                                  QStringLiteral("log-level=error"), QStringLiteral("-pix_fmt"),
                                  QStringLiteral("yuv420p")} +
                      kAac + QStringList{QStringLiteral("-shortest"), QStringLiteral("clip-hevc.mkv")},
                  temp);
    });
}

QString MediaFixtures::m4a()
{
    return ensureFile(QStringLiteral("audio.m4a"), [](const QString& temp) {
        runFfmpeg(
            audioInput() + kAac +
                QStringList{QStringLiteral("-movflags"), QStringLiteral("+faststart"), QStringLiteral("audio.m4a")},
            temp);
    });
}

QString MediaFixtures::mp3()
{
    return ensureFile(QStringLiteral("audio.mp3"), [](const QString& temp) {
        runFfmpeg(audioInput() + QStringList{QStringLiteral("-c:a"), QStringLiteral("libmp3lame"),
                                             QStringLiteral("-b:a"), QStringLiteral("128k"), QStringLiteral("-ac"),
                                             QStringLiteral("2"), QStringLiteral("audio.mp3")},
                  temp);
    });
}

QString MediaFixtures::wav()
{
    return ensureFile(QStringLiteral("audio.wav"), [](const QString& temp) {
        runFfmpeg(audioInput() + QStringList{QStringLiteral("-c:a"), QStringLiteral("pcm_s16le"), QStringLiteral("-ac"),
                                             QStringLiteral("2"), QStringLiteral("audio.wav")},
                  temp);
    });
}

// The length comes from longAudioSeconds, which tests can compare against. The cached file does
// not follow a change of that constant unless kFixtureVersion changes too.
QString MediaFixtures::longAudio()
{
    return ensureFile(QStringLiteral("long-audio.flac"), [](const QString& temp) {
        runFfmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                   QStringLiteral("sine=frequency=330:sample_rate=44100:duration=%1").arg(longAudioSeconds),
                   QStringLiteral("-ac"), QStringLiteral("1"), QStringLiteral("-c:a"), QStringLiteral("flac"),
                   QStringLiteral("long-audio.flac")},
                  temp);
    });
}

QString MediaFixtures::vttCaptions()
{
    return ensureFile(QStringLiteral("captions.en.vtt"), [](const QString& temp) {
        if (!writeFile(QDir(temp).filePath(QStringLiteral("captions.en.vtt")), vttText()))
            throw std::runtime_error("MediaFixtures: cannot write captions.en.vtt");
    });
}

QString MediaFixtures::srtCaptions()
{
    return ensureFile(QStringLiteral("captions.en.srt"), [](const QString& temp) {
        if (!writeFile(QDir(temp).filePath(QStringLiteral("captions.en.srt")), srtText()))
            throw std::runtime_error("MediaFixtures: cannot write captions.en.srt");
    });
}

// Index 0 gives the first caption and any other value the second, so no index can run past the
// array.
QString MediaFixtures::captionText(int index)
{
    return QString::fromUtf8(kCaptions[index == 0 ? 0 : 1]);
}

QString MediaFixtures::dashFolder()
{
    return ensureFolder(QStringLiteral("dash"), [](const QString& temp) {
        // Segment templates (not -single_file: its SegmentList without sourceURL makes yt-dlp fail with
        // KeyError 'sourceURL'). One adaptation set per codec family, one-second segments.
        QStringList args = lavfiInputs(QStringLiteral("640x360"));
        // Maps the picture three times and the tone twice, giving output streams 0 to 4: v:0, v:1,
        // v:2, a:0 and a:1. The per-stream options and the adaptation sets below count on this
        // order.
        args += {QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("0:v"),
                 QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                 QStringLiteral("-map"), QStringLiteral("1:a")};
        // Streams 0 and 1 are H.264 at 640x360 and 320x180, 2 is VP9, 3 AAC and 4 Opus, which is
        // how -adaptation_sets groups them. -g and -keyint_min of 25 at 25 frames per second put
        // key frames one second apart, so the segments of the video streams can start at the same
        // times.
        args += {QStringLiteral("-c:v:0"),
                 QStringLiteral("libx264"),
                 QStringLiteral("-s:v:0"),
                 QStringLiteral("640x360"),
                 QStringLiteral("-b:v:0"),
                 QStringLiteral("300k"),
                 QStringLiteral("-c:v:1"),
                 QStringLiteral("libx264"),
                 QStringLiteral("-s:v:1"),
                 QStringLiteral("320x180"),
                 QStringLiteral("-b:v:1"),
                 QStringLiteral("150k"),
                 QStringLiteral("-preset"),
                 QStringLiteral("ultrafast"),
                 QStringLiteral("-pix_fmt"),
                 QStringLiteral("yuv420p"),
                 QStringLiteral("-c:v:2"),
                 QStringLiteral("libvpx-vp9"),
                 QStringLiteral("-s:v:2"),
                 QStringLiteral("640x360"),
                 QStringLiteral("-b:v:2"),
                 QStringLiteral("250k"),
                 QStringLiteral("-deadline"),
                 QStringLiteral("realtime"),
                 QStringLiteral("-cpu-used"),
                 QStringLiteral("8"),
                 QStringLiteral("-g"),
                 QStringLiteral("25"),
                 QStringLiteral("-keyint_min"),
                 QStringLiteral("25"),
                 QStringLiteral("-c:a:0"),
                 QStringLiteral("aac"),
                 QStringLiteral("-b:a:0"),
                 QStringLiteral("64k"),
                 QStringLiteral("-c:a:1"),
                 QStringLiteral("libopus"),
                 QStringLiteral("-b:a:1"),
                 QStringLiteral("48k"),
                 QStringLiteral("-ac"),
                 QStringLiteral("2"),
                 QStringLiteral("-adaptation_sets"),
                 QStringLiteral("id=0,streams=0,1 id=1,streams=2 id=2,streams=3 id=3,streams=4"),
                 QStringLiteral("-seg_duration"),
                 QStringLiteral("1"),
                 QStringLiteral("-use_timeline"),
                 QStringLiteral("1"),
                 QStringLiteral("-f"),
                 QStringLiteral("dash"),
                 QStringLiteral("manifest.mpd")};
        runFfmpeg(args, temp);
    });
}

QString MediaFixtures::hlsFolder()
{
    return ensureFolder(QStringLiteral("hls"), [](const QString& temp) {
        QStringList args = lavfiInputs(QStringLiteral("640x360"));
        // Two picture and tone pairs, one per variant. -var_stream_map below joins v:0 with a:0
        // and v:1 with a:1, so each variant carries its own sound.
        args += {QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a"),
                 QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-map"), QStringLiteral("1:a")};
        args += kH264;
        args += {QStringLiteral("-s:v:0"), QStringLiteral("640x360"), QStringLiteral("-b:v:0"), QStringLiteral("300k"),
                 QStringLiteral("-s:v:1"), QStringLiteral("320x180"), QStringLiteral("-b:v:1"), QStringLiteral("150k")};
        args += kAac;
        // ffmpeg replaces %v with the variant number, giving playlists v0.m3u8 and v1.m3u8 and
        // segments such as v0_000.ts. Without it the two variants would write to the same names.
        // master.m3u8 lists both.
        args += {QStringLiteral("-f"),
                 QStringLiteral("hls"),
                 QStringLiteral("-hls_time"),
                 QStringLiteral("1"),
                 QStringLiteral("-hls_playlist_type"),
                 QStringLiteral("vod"),
                 QStringLiteral("-hls_segment_filename"),
                 QStringLiteral("v%v_%03d.ts"),
                 QStringLiteral("-master_pl_name"),
                 QStringLiteral("master.m3u8"),
                 QStringLiteral("-var_stream_map"),
                 QStringLiteral("v:0,a:0 v:1,a:1"),
                 QStringLiteral("v%v.m3u8")};
        runFfmpeg(args, temp);
    });
}

QString MediaFixtures::htmlFolder()
{
    // Both items are made before ensureFolder is entered. Asking for them inside the recipe would
    // lock the non-recursive process mutex a second time on the same thread.
    const QString clip = mp4();
    const QString captions = vttCaptions();
    return ensureFolder(QStringLiteral("page"), [&](const QString& temp) {
        const QDir dir(temp);
        if (!QFile::copy(clip, dir.filePath(QStringLiteral("clip.mp4"))) ||
            !QFile::copy(captions, dir.filePath(QStringLiteral("captions.en.vtt"))))
            throw std::runtime_error("MediaFixtures: cannot copy the page's media");
        // The media are copied beside index.html, so plain file names work as relative links
        // wherever the folder is mounted. An empty type and a height of 0 select the src attribute
        // on the video tag itself.
        const QByteArray page = htmlPage(QStringLiteral("Loopback Clip"), {Source{QStringLiteral("clip.mp4"), {}, 0}},
                                         {Track{QStringLiteral("captions.en.vtt")}});
        if (!writeFile(dir.filePath(QStringLiteral("index.html")), page))
            throw std::runtime_error("MediaFixtures: cannot write index.html");
    });
}

QByteArray MediaFixtures::htmlPage(const QString& title, const QList<Source>& sources, const QList<Track>& tracks)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                                  "<body>\n")
                       .arg(title.toHtmlEscaped());
    // Exactly one source with neither type nor height goes on the video tag; otherwise each source
    // gets its own element. An empty list gives a video tag with no source at all.
    const bool single = sources.size() == 1 && sources.first().type.isEmpty() && sources.first().height == 0;
    if (single)
        html += QStringLiteral("<video controls src=\"%1\">\n").arg(sources.first().src.toHtmlEscaped());
    else
        html += QStringLiteral("<video controls>\n");
    if (!single) {
        for (const Source& source : sources) {
            html += QStringLiteral("  <source src=\"%1\"").arg(source.src.toHtmlEscaped());
            if (!source.type.isEmpty())
                html += QStringLiteral(" type=\"%1\"").arg(source.type.toHtmlEscaped());
            // A height of 720 becomes res="720" label="720p", as one arg() call fills both %1
            // marks. A height of 0 or less leaves the attributes out.
            if (source.height > 0)
                html += QStringLiteral(" res=\"%1\" label=\"%1p\"").arg(source.height);
            html += QStringLiteral(">\n");
        }
    }
    for (const Track& track : tracks) {
        // The four-argument arg() fills all marks in one pass, so a "%2" inside a track's text is
        // not mistaken for a mark. Escaping also covers double quotes, which would otherwise end
        // an attribute early.
        html += QStringLiteral("  <track kind=\"%1\" srclang=\"%2\" label=\"%3\" src=\"%4\">\n")
                    .arg(track.kind.toHtmlEscaped(), track.srclang.toHtmlEscaped(), track.label.toHtmlEscaped(),
                         track.src.toHtmlEscaped());
    }
    html += QStringLiteral("</video>\n</body></html>\n");
    return html.toUtf8();
}

// With an empty cache this makes each fixture it mounts, so the first call can take long; later
// calls only look the files up. The cached files must stay in place while the server is in use.
MediaFixtures::Urls MediaFixtures::serveAll(LoopbackHttpServer& server)
{
    Urls urls;
    // The URL uses the bare file name, e.g. cache/v1/clip.mp4 becomes /media/clip.mp4, so fixtures
    // mounted this way need distinct names.
    const auto mount = [&server](const QString& path) {
        const QString urlPath = QStringLiteral("/media/") + QFileInfo(path).fileName();
        server.addFile(urlPath, path);
        return server.url(urlPath);
    };
    urls.mp4 = mount(mp4());
    urls.smallMp4 = mount(smallMp4());
    urls.videoOnlyMp4 = mount(videoOnlyMp4());
    urls.webm = mount(webm());
    urls.hevcMkv = mount(hevcMkv());
    urls.m4a = mount(m4a());
    urls.mp3 = mount(mp3());
    urls.wav = mount(wav());
    urls.vtt = mount(vttCaptions());
    urls.srt = mount(srtCaptions());
    server.addFolder(QStringLiteral("/dash/"), dashFolder());
    server.addFolder(QStringLiteral("/hls/"), hlsFolder());
    server.addFolder(QStringLiteral("/page/"), htmlFolder());
    // These paths repeat the output names written in the DASH, HLS and page recipes; renaming one
    // there without changing it here would give a URL that answers 404.
    urls.dash = server.url(QStringLiteral("/dash/manifest.mpd"));
    urls.hls = server.url(QStringLiteral("/hls/master.m3u8"));
    urls.page = server.url(QStringLiteral("/page/index.html"));
    return urls;
}

} // namespace vantle::test
