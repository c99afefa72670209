/*
 * Builds small media files from ffmpeg's synthetic sources and measures media with ffprobe and
 * ffmpeg. The clip functions turn their parameters into an argument list and a file name and pass
 * both to make(), which runs ffmpeg only if neither this process nor the shared folder has that
 * name. The name is the whole cache key: anything that changes a clip's content has to show in its
 * name, or an older file is returned. New files are written under a private name and renamed, so
 * parallel processes meet only at the finished path. The brightness formula in lumaInputs() and
 * the one in lumaOf() and frameOfLuma() must stay in step.
 */
#include "EditorTestMedia.h"

#include "MediaFixtures.h"
#include "ToolRunner.h"
#include "editor/EditorMediaService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QUuid>

#include <cmath>
#include <stdexcept>

namespace editortest {

namespace {

QString number(double value)
{
    // The C locale gives a decimal point whatever the system language, which ffmpeg's options
    // need. Three decimals means whole milliseconds: 1.0 / 3 becomes "0.333".
    return QLocale::c().toString(value, 'f', 3);
}

QString ffmpeg()
{
    // make() gets here only when a file has to be produced, so clips already in the folder can be
    // used without ffmpeg.
    const QString path = vantle::test::findTool(QStringLiteral("ffmpeg"));
    if (path.isEmpty())
        throw std::runtime_error("ffmpeg was not found");
    return path;
}

// A flat grey picture whose brightness counts the frames.
QStringList lumaInputs(const QString& rate, int frames, int step, QSize size = {160, 90})
{
    // geq works out the brightness from the frame number N: with step 4, frame 10 is 20 + 40 = 60.
    // Chroma 128 is neutral, hence grey. -qp 0 makes x264 lossless, so the brightness survives
    // encoding, and -g 1000 is far longer than a 40 or 50 frame clip, so a seek has to decode from
    // the first frame.
    return {QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("color=c=black:s=%1x%2:r=%3").arg(size.width()).arg(size.height()).arg(rate),
            QStringLiteral("-vf"),
            QStringLiteral("geq=lum='20+%1*N':cb=128:cr=128,format=yuv420p").arg(step),
            QStringLiteral("-frames:v"),
            QString::number(frames),
            QStringLiteral("-c:v"),
            QStringLiteral("libx264"),
            QStringLiteral("-preset"),
            QStringLiteral("ultrafast"),
            QStringLiteral("-qp"),
            QStringLiteral("0"),
            QStringLiteral("-g"),
            QStringLiteral("1000")};
}

// The filter that draws the frame number n of codedClip's pictures as boxes in the bottom third.
QString codedFilter(QSize size)
{
    const int w = size.width();
    const int h = size.height();
    const int band = h / 3;
    // The black band goes first, because a box is drawn only for a set bit and a clear bit has to
    // read as black. At 160 × 90 the band is 30 high and starts at y = 60.
    QString filter = QStringLiteral("drawbox=x=0:y=%1:w=%2:h=%3:color=black:t=fill").arg(h - band).arg(w).arg(band);
    // Ten bits tell frames 0 to 1023 apart; frame 1024 would look like frame 0 again.
    for (int bit = 0; bit < 10; ++bit) {
        // Multiplying before dividing spreads the remainder over the boxes and ends the last one
        // exactly at w: a width of 64 gives the edges 0, 6, 12, 19, 25, 32 and so on.
        const int left = bit * w / 10;
        const int right = (bit + 1) * w / 10;
        // Box i shows while bit i of n is 1: frame 5 (binary 101) lights boxes 0 and 2. Each box
        // is inset by 1 pixel at the sides and 2 at top and bottom to keep neighbours apart. Width
        // and height must stay above zero, as drawbox reads 0 as the whole picture, so the picture
        // has to be at least 30 wide and 15 high. The quotes keep the comma inside mod() from
        // ending the filter.
        filter += QStringLiteral(",drawbox=x=%1:y=%2:w=%3:h=%4:color=white:t=fill:enable='mod(floor(n/%5),2)'")
                      .arg(left + 1)
                      .arg(h - band + 2)
                      .arg(right - left - 2)
                      .arg(band - 4)
                      .arg(1 << bit);
    }
    return filter + QStringLiteral(",format=yuv420p");
}

} // namespace

QString folder()
{
    // Shared by every test process of the build tree (ctest runs each test in a process of its own), so
    // a file is made once per build rather than once per test.
    static const QString path = [] {
        // Renaming this subfolder makes every file afresh, which is the way to drop old files
        // after changing arguments under an unchanged name.
        const QString made = QDir(vantle::test::MediaFixtures::cacheFolder()).filePath(QStringLiteral("editor-v1"));
        QDir().mkpath(made);
        return made;
    }();
    return path;
}

QString make(const QString& name, const QStringList& arguments)
{
    // Paths this process has already settled. There is no lock, so make() belongs on one thread.
    static QHash<QString, QString> made;
    // The arguments are not compared: a second call with the same name gets the first file.
    if (made.contains(name))
        return made.value(name);
    const QString output = QDir(folder()).filePath(name);
    if (!QFileInfo::exists(output)) {
        // Made under a name of this process's own, then moved into place: a parallel test process making
        // the same file never sees half of it.
        const QString part = QDir(folder()).filePath(
            QStringLiteral("part-%1-%2").arg(QUuid::createUuid().toString(QUuid::WithoutBraces), name));
        // With only errors logged, standardError holds just the reason for a failure, which goes
        // into the exception below.
        QStringList args{QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-v"),
                         QStringLiteral("error"), QStringLiteral("-y")};
        // The output path comes last and ends in name, so its extension still tells ffmpeg which
        // container to write.
        args << arguments << part;
        const vantle::test::ToolResult result = vantle::test::runTool(ffmpeg(), args, 180000);
        // A failure leaves neither a part file nor an entry in made, so a later call tries again.
        if (!result.succeeded()) {
            QFile::remove(part);
            throw std::runtime_error(
                ("ffmpeg failed for " + name + ": " + QString::fromUtf8(result.standardError)).toStdString());
        }
        // QFile::rename() does not overwrite, so the first finished file stays and the others are
        // dropped.
        if (!QFile::rename(part, output))
            QFile::remove(part); // another process was first
    }
    made.insert(name, output);
    return output;
}

QString lumaClip25()
{
    return lumaClip(QSize(160, 90), 50);
}

QString lumaClip(QSize size, int frames)
{
    // Step 4 fits eight bits up to frame 58 (20 + 232 = 252), so frames should not exceed 59.
    QStringList args = lumaInputs(QStringLiteral("25"), frames, 4, size);
    // The tone goes in front because ffmpeg applies options to the next file named: an input
    // placed after lumaInputs() would take the picture's encoding options as its own. Dividing by
    // 25.0 keeps fractions, so 30 frames give 1.200 s.
    args = QStringList{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                       QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(number(frames / 25.0))} +
           args;
    // The tone is input 0, the picture input 1: map both explicitly.
    args << QStringLiteral("-map") << QStringLiteral("1:v") << QStringLiteral("-map") << QStringLiteral("0:a")
         << QStringLiteral("-c:a") << QStringLiteral("aac") << QStringLiteral("-shortest");
    // Size and frame count are all that varies here, so they make the name; the default clip has a
    // short one.
    const QString name = size == QSize(160, 90) && frames == 50
                             ? QStringLiteral("luma25.mp4")
                             : QStringLiteral("luma25-%1x%2-%3.mp4").arg(size.width()).arg(size.height()).arg(frames);
    return make(name, args);
}

QString lumaClip2997()
{
    // The rate is passed as a fraction because a decimal such as 29.97 is not the same rate. The
    // last frame, 39, has brightness 215.
    return make(QStringLiteral("luma2997.mp4"), lumaInputs(QStringLiteral("30000/1001"), 40, 5));
}

QString rotatedClip()
{
    // The upright file has to exist first, since it is the input of the second ffmpeg run.
    const QString upright = make(QStringLiteral("upright.mp4"),
                                 {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                                  QStringLiteral("testsrc2=s=160x90:r=25:d=1"), QStringLiteral("-c:v"),
                                  QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast")});
    // The rotation is kept only when the stream is copied.
    return make(QStringLiteral("rotated.mp4"),
                {QStringLiteral("-i"), upright, QStringLiteral("-c"), QStringLiteral("copy"),
                 QStringLiteral("-metadata:s:v:0"), QStringLiteral("rotate=90")});
}

QString fullHdClip()
{
    // Ten frames. Without -map, ffmpeg picks one video and one audio stream from the two inputs.
    return make(QStringLiteral("fullhd.mp4"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=s=1920x1080:r=25:d=0.4"), QStringLiteral("-f"), QStringLiteral("lavfi"),
                 QStringLiteral("-i"), QStringLiteral("sine=sample_rate=48000:duration=0.4"), QStringLiteral("-c:v"),
                 QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("ultrafast"),
                 QStringLiteral("-c:a"), QStringLiteral("aac")});
}

QString slowClip()
{
    // A hundred frames, ten times fullHdClip(), at the same size.
    return make(QStringLiteral("slow.mp4"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("testsrc2=s=1920x1080:r=25:d=4"), QStringLiteral("-c:v"), QStringLiteral("libx264"),
                 QStringLiteral("-preset"), QStringLiteral("ultrafast")});
}

QString audioOnly()
{
    return make(QStringLiteral("audio.m4a"),
                {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                 QStringLiteral("sine=sample_rate=48000:duration=2"), QStringLiteral("-c:a"), QStringLiteral("aac")});
}

QString junkFile()
{
    // No ffmpeg is needed here, so make() is bypassed, but the private name and rename are
    // repeated for the same reason.
    const QString path = QDir(folder()).filePath(QStringLiteral("junk.mp4"));
    if (!QFileInfo::exists(path)) {
        const QString part = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write junk.mp4");
        file.write(QByteArray(4096, 'x'));
        file.close();
        if (!QFile::rename(part, path))
            QFile::remove(part);
    }
    return path;
}

QString timedClip(int keyFrameInterval)
{
    // Frame 57 has a top of 20 + 16 × 5 = 100 and a bottom of 20 + 16 × 7 = 132. Steps of 16 leave
    // room for the small errors of lossy coding. b-adapt=0 fixes the B-frame pattern, and
    // scenecut=0 stops x264 adding key frames where the brightness jumps. The rate and frame count
    // must match kTimedClipRate and kTimedClipSeconds.
    return make(
        QStringLiteral("timed-g%1.mp4").arg(keyFrameInterval),
        {QStringLiteral("-f"),
         QStringLiteral("lavfi"),
         QStringLiteral("-i"),
         QStringLiteral("color=c=black:s=160x90:r=10"),
         QStringLiteral("-vf"),
         QStringLiteral("geq=lum='if(lt(Y,H/2),20+16*floor(N/10),20+16*mod(N,10))':cb=128:cr=128,format=yuv420p"),
         QStringLiteral("-frames:v"),
         QStringLiteral("130"),
         QStringLiteral("-c:v"),
         QStringLiteral("libx264"),
         QStringLiteral("-preset"),
         QStringLiteral("veryfast"),
         QStringLiteral("-qp"),
         QStringLiteral("10"),
         QStringLiteral("-bf"),
         QStringLiteral("3"),
         QStringLiteral("-x264-params"),
         QStringLiteral("b-adapt=0:b-pyramid=none:scenecut=0"),
         QStringLiteral("-g"),
         QString::number(keyFrameInterval)});
}

QString codedClip(const QString& colour, QSize size, const QString& rate, int frames, bool sound)
{
    const int w = size.width();
    const int h = size.height();
    const QString filter = codedFilter(size);
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=%1:s=%2x%3:r=%4").arg(colour).arg(w).arg(h).arg(rate)};
    // The tone has no length of its own; -shortest, added below, ends it with the picture, which
    // -frames:v limits.
    if (sound)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=440:sample_rate=48000");
    args << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-vf") << filter
         << QStringLiteral("-frames:v") << QString::number(frames) << QStringLiteral("-c:v")
         << QStringLiteral("libx264") << QStringLiteral("-preset") << QStringLiteral("veryfast")
         << QStringLiteral("-qp") << QStringLiteral("12") << QStringLiteral("-g") << QStringLiteral("30");
    if (sound)
        args << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-c:a") << QStringLiteral("aac")
             << QStringLiteral("-shortest");
    QString name = QStringLiteral("coded-%1-%2x%3-%4-%5%6.mp4")
                       .arg(colour)
                       .arg(w)
                       .arg(h)
                       .arg(rate)
                       .arg(frames)
                       .arg(sound ? QStringLiteral("-sound") : QString());
    // A rate such as 30000/1001 would otherwise put a folder separator into the file name.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return make(name, args);
}

QString codedWebmClip(const QString& colour, QSize size, int rate, int frames)
{
    // The cast avoids integer division: 45 frames at 30 give 1.500, not 1. Both sources get this
    // length, so neither -frames:v nor -shortest is needed.
    const QString seconds = number(double(frames) / rate);
    const QString shape = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("color=c=%1:s=%2:r=%3:d=%4").arg(colour, shape).arg(rate).arg(seconds)};
    args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
         << QStringLiteral("sine=frequency=440:sample_rate=48000:duration=%1").arg(seconds);
    // Lossless coding keeps the boxes exact, and -g set to the rate allows at most one second
    // between key frames.
    args << QStringLiteral("-map") << QStringLiteral("0:v") << QStringLiteral("-vf") << codedFilter(size)
         << QStringLiteral("-c:v") << QStringLiteral("libvpx-vp9") << QStringLiteral("-lossless") << QStringLiteral("1")
         << QStringLiteral("-deadline") << QStringLiteral("realtime") << QStringLiteral("-cpu-used")
         << QStringLiteral("8") << QStringLiteral("-g") << QString::number(rate);
    args << QStringLiteral("-map") << QStringLiteral("1:a") << QStringLiteral("-c:a") << QStringLiteral("libopus");
    return make(QStringLiteral("coded-%1-%2-%3-%4.webm").arg(colour, shape).arg(rate).arg(frames), args);
}

QString clip(double videoSeconds, double audioSeconds)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                     QStringLiteral("testsrc2=s=160x90:r=25:d=%1").arg(number(videoSeconds))};
    // Zero or less leaves out both the input and its codec. Without -shortest the two lengths stay
    // independent, so clip(2, 3) has sound that outlasts its picture.
    if (audioSeconds > 0)
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=300:sample_rate=44100:duration=%1").arg(number(audioSeconds))
             << QStringLiteral("-c:a") << QStringLiteral("aac");
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-preset")
         << QStringLiteral("ultrafast");
    // The name uses the same rounded text as the arguments, so lengths that round to the same
    // millisecond share a file.
    return make(QStringLiteral("clip-%1-%2.mp4").arg(number(videoSeconds), number(audioSeconds)), args);
}

int lumaOf(int frame, int step)
{
    return 20 + step * frame;
}

int frameOfLuma(double luma, int step)
{
    // Undoes lumaOf() and tolerates errors below half a step: 49.6 with step 4 gives 7.4, so frame
    // 7. The step must be the clip's own, 4 for lumaClip() and 5 for lumaClip2997(), and not zero.
    return int(std::lround((luma - 20.0) / step));
}

ConversionMediaInfo probe(const QString& path)
{
    // This reads the file through the editor's own service, while streamDuration() asks ffprobe
    // directly.
    return EditorMediaService::probe(vantle::test::findTool(QStringLiteral("ffprobe")), path);
}

double streamDuration(const QString& path, const QString& kind)
{
    const vantle::test::ToolResult result = vantle::test::runTool(
        vantle::test::findTool(QStringLiteral("ffprobe")),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), kind + QStringLiteral(":0"),
         QStringLiteral("-show_entries"), QStringLiteral("stream=duration"), QStringLiteral("-of"),
         QStringLiteral("csv=p=0"), path});
    bool ok = false;
    // csv=p=0 leaves the bare number, such as "2.000000" and a line end. Empty text or "N/A" does
    // not parse and becomes -1.
    const double value = QLocale::c().toDouble(QString::fromUtf8(result.standardOutput).trimmed(), &ok);
    return ok ? value : -1;
}

double maxVolume(const QString& path, double from, double length)
{
    // -ss and -t stand before -i, so they limit what is read from the file. The log level is not
    // lowered as in make(), because volumedetect reports its result in the log on standard error.
    const vantle::test::ToolResult result = vantle::test::runTool(
        ffmpeg(), {QStringLiteral("-nostdin"), QStringLiteral("-ss"), number(from), QStringLiteral("-t"),
                   number(length), QStringLiteral("-i"), path, QStringLiteral("-vn"), QStringLiteral("-af"),
                   QStringLiteral("volumedetect"), QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    const QRegularExpression pattern(QStringLiteral("max_volume: (-?[0-9.]+|-inf) dB"));
    const auto match = pattern.match(QString::fromUtf8(result.standardError));
    // A measured maximum is at most 0 dB, so 1000 means there was no reading, and a check that a
    // stretch is quiet then fails instead of passing.
    if (!match.hasMatch())
        return 1000;
    // Turned into a finite number so that callers can compare it like the others.
    if (match.captured(1) == QLatin1String("-inf"))
        return -1000;
    return QLocale::c().toDouble(match.captured(1));
}

QList<qint64> processesMentioning(const QString& text)
{
    QList<qint64> found;
    const QByteArray needle = text.toUtf8();
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Only the numeric entries of /proc are processes.
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // A process may end between the listing and this point; it is then skipped.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QByteArray line = file.readAll();
        // The kernel separates the arguments with zero bytes. As spaces, they let text match
        // across arguments, such as "-c copy". The calling process is not left out if its own
        // command line matches.
        line.replace('\0', ' ');
        if (line.contains(needle))
            found << pid;
    }
    return found;
}

} // namespace editortest
