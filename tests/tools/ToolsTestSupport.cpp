/*
 * Makes small test clips with ffmpeg, measures files with ffprobe and ffmpeg, and runs a tool
 * request while recording what the service reports. A clip function joins lavfi inputs and encoder
 * arguments and passes them to make, which encodes into workFolder() on the first call and returns
 * the same file afterwards. Clips are therefore shared by the tests of a process and must not be
 * changed by them. The loudness and volume helpers read their numbers out of ffmpeg's log text.
 * RunProbe copies the service's callbacks into observed, and waitForResult waits until a result is
 * there.
 */
#include "ToolsTestSupport.h"

#include "TestEnvironment.h"
#include "ToolRunner.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>
#include <stdexcept>

namespace toolstest {

namespace {

// Runs ffmpeg with the given arguments and the output path added at the end, and returns that
// path. A failed run throws with ffmpeg's error text, so a caller never gets the path of a clip
// whose encoding has just failed.
QString make(const QString& name, const QStringList& arguments)
{
    const QString path = QDir(workFolder()).absoluteFilePath(name);
    // The name alone decides whether a clip is reused: two clips with different arguments need
    // different names, or the second caller gets the first one's file.
    if (QFileInfo::exists(path))
        return path;
    QStringList all{QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y")};
    all << arguments << path;
    const auto result = vantle::test::runTool(QStringLiteral("ffmpeg"), all);
    if (!result.succeeded())
        throw std::runtime_error(("could not make " + name + ": ").toStdString() + result.standardError.toStdString());
    return path;
}

// Builds the input arguments: the first source becomes input 0 and the second, unless it is empty,
// input 1. The first may also be a sound source, as in shortAudio().
QStringList lavfi(const QString& video, const QString& audio)
{
    QStringList args{QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), video};
    if (!audio.isEmpty())
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i") << audio;
    return args;
}

// With -shortest the output ends with the shorter of its streams. These are output options, so
// they have to follow the inputs from lavfi().
QStringList h264Aac()
{
    return {QStringLiteral("-c:v"),     QStringLiteral("libx264"),  QStringLiteral("-preset"),
            QStringLiteral("veryfast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"),     QStringLiteral("aac"),      QStringLiteral("-shortest")};
}

// Decodes the first audio stream through filter and returns the log. The null muxer throws the
// decoded sound away, as the measurement itself is log text on standard error. No "-v error" is
// given here, because that would hide the measurement. The exit status is not looked at; a log
// without a number makes lastNumberAfter throw.
QString ffmpegReport(const QString& file, const QString& filter)
{
    const auto result = vantle::test::runTool(
        QStringLiteral("ffmpeg"), {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-i"),
                                   file, QStringLiteral("-map"), QStringLiteral("0:a:0"), QStringLiteral("-af"), filter,
                                   QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    return QString::fromUtf8(result.standardError + result.standardOutput);
}

// Returns the number after the last match of pattern, which is used as a regular expression. The
// last one counts because ebur128 logs running values before its summary: with "I: -30.1" and
// later "I: -23.0" the result is -23.0. Text such as "-inf" is not matched as a number.
double lastNumberAfter(const QString& report, const QString& pattern)
{
    const QRegularExpression expression(pattern + QStringLiteral("\\s*(-?[0-9.]+)"));
    auto matches = expression.globalMatch(report);
    double value = 0;
    bool found = false;
    while (matches.hasNext()) {
        value = matches.next().captured(1).toDouble();
        found = true;
    }
    if (!found)
        throw std::runtime_error("no measurement in: " + report.toStdString());
    return value;
}

} // namespace

QString workFolder()
{
    // Being static, the folder is made by the first call and deleted with its clips when the
    // process ends. The X's are replaced by random characters, so processes running side by side
    // do not share clips.
    static QTemporaryDir folder(QDir(vantle::test::TestEnvironment::home()).absoluteFilePath("tools-XXXXXX"));
    return folder.path();
}

// The noise changes from frame to frame, which leaves the encoder little to predict. The size
// follows from the bit rate: 8 Mbit/s for 4 s is 32 Mbit, about 4 MB.
QString noisyClip()
{
    return make(
        QStringLiteral("noisy.mp4"),
        lavfi(QStringLiteral("testsrc2=s=640x360:r=25:d=4,noise=alls=40:allf=t"), QStringLiteral("sine=f=440:d=4")) +
            QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("veryfast"), QStringLiteral("-b:v"), QStringLiteral("8M"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                        QStringLiteral("aac"), QStringLiteral("-shortest")});
}

// The same noise on a quarter of the area; 3 Mbit/s for 4 s is 12 Mbit, about 1.5 MB.
QString smallNoisyClip()
{
    return make(
        QStringLiteral("small-noisy.mp4"),
        lavfi(QStringLiteral("testsrc2=s=320x180:r=25:d=4,noise=alls=40:allf=t"), QStringLiteral("sine=f=440:d=4")) +
            QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                        QStringLiteral("veryfast"), QStringLiteral("-b:v"), QStringLiteral("3M"),
                        QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
                        QStringLiteral("aac"), QStringLiteral("-shortest")});
}

// 2 Mbit/s for 20 s is 40 Mbit, about 5 MB. The empty second source leaves the clip without sound.
QString longNoisyClip()
{
    return make(QStringLiteral("long-noisy.mp4"),
                lavfi(QStringLiteral("testsrc2=s=640x360:r=25:d=20,noise=alls=30:allf=t"), {}) +
                    QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                QStringLiteral("ultrafast"), QStringLiteral("-b:v"), QStringLiteral("2M"),
                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

// The picture is stored upright, with no rotation involved, unlike turnedClip().
QString portraitClip()
{
    return make(QStringLiteral("portrait.mp4"), lavfi(QStringLiteral("testsrc2=s=180x320:r=25:d=2"), {}) +
                                                    QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                                QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

// At 25 fps, 2.2 s are 55 frames, and 0.2 s are 5 of them.
QString longerClip()
{
    return make(QStringLiteral("longer.mp4"),
                lavfi(QStringLiteral("testsrc2=s=320x180:r=25:d=2.2"), QStringLiteral("sine=f=300:d=2.2")) + h264Aac());
}

QString blackClip()
{
    return make(QStringLiteral("black.mp4"),
                lavfi(QStringLiteral("color=black:s=320x180:r=25:d=3"), QStringLiteral("sine=f=440:d=3")) + h264Aac());
}

// The 30 dB are taken off the sine's own level, which is already below full scale.
QString quietClip()
{
    return make(QStringLiteral("quiet.mp4"),
                lavfi(QStringLiteral("testsrc2=s=320x180:r=25:d=4"), QStringLiteral("sine=f=440:d=4,volume=-30dB")) +
                    h264Aac());
}

// The noise source has one channel; aformat turns it into stereo before encoding.
QString noiseClip()
{
    return make(QStringLiteral("noise.mp4"),
                lavfi(QStringLiteral("testsrc2=s=320x180:r=25:d=3"),
                      QStringLiteral("anoisesrc=d=3:c=pink:a=0.05,aformat=channel_layouts=stereo")) +
                    h264Aac());
}

QString monoClip()
{
    return make(QStringLiteral("mono.mp4"),
                lavfi(QStringLiteral("testsrc2=s=320x180:r=25:d=1"), QStringLiteral("sine=f=440:d=1")) + h264Aac() +
                    QStringList{QStringLiteral("-ac"), QStringLiteral("1")});
}

// The pan filter copies the sine to the left channel and multiplies it by 0 for the right, so the
// stream stays stereo with a silent side. channelVolume() can tell the two apart.
QString leftOnlyClip()
{
    return make(QStringLiteral("left-only.mp4"), lavfi(QStringLiteral("testsrc2=s=320x180:r=25:d=1"),
                                                       QStringLiteral("sine=f=660:d=1,pan=stereo|c0=c0|c1=0*c0")) +
                                                     h264Aac());
}

// The low frame rate keeps the large picture cheap to encode: 10 frames in all.
QString wideClip()
{
    return make(QStringLiteral("wide.mp4"),
                lavfi(QStringLiteral("testsrc2=s=1920x1080:r=10:d=1"), {}) +
                    QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                                QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
}

// Calls wideClip() for its input, so that clip is made first if need be. The stream is copied and
// not encoded again, so its stored size stays 1920x1080.
QString turnedClip()
{
    // A phone's portrait video: the picture is stored landscape and turned by the display matrix.
    return make(QStringLiteral("turned.mp4"),
                {QStringLiteral("-i"), wideClip(), QStringLiteral("-c"), QStringLiteral("copy"),
                 QStringLiteral("-metadata:s:v"), QStringLiteral("rotate=90")});
}

QString shortAudio()
{
    return make(QStringLiteral("short.m4a"), lavfi(QStringLiteral("sine=f=660:d=1"), {}) +
                                                 QStringList{QStringLiteral("-c:a"), QStringLiteral("aac")});
}

// The h264 muxer writes the bare stream, without a container that could hold a duration.
QString rawH264()
{
    return make(QStringLiteral("raw.h264"), lavfi(QStringLiteral("testsrc2=s=160x90:r=25:d=1"), {}) +
                                                QStringList{QStringLiteral("-c:v"), QStringLiteral("libx264"),
                                                            QStringLiteral("-f"), QStringLiteral("h264")});
}

// The output format drops section wrappers and keys, so ffprobe prints bare values, one per line.
// The first line is taken in case more are printed. A failed probe prints no value and gives an
// empty string too.
QString streamEntry(const QString& file, const QString& stream, const QString& entry)
{
    const auto result = vantle::test::runTool(
        QStringLiteral("ffprobe"), {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"),
                                    stream, QStringLiteral("-show_entries"), QStringLiteral("stream=") + entry,
                                    QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file});
    return QString::fromUtf8(result.standardOutput).trimmed().section(QLatin1Char('\n'), 0, 0);
}

// ffprobe prints one line per stream, and a line counts when it equals type exactly. A file that
// cannot be read gives 0.
int streamCount(const QString& file, const QString& type)
{
    const auto result = vantle::test::runTool(QStringLiteral("ffprobe"),
                                              {QStringLiteral("-v"), QStringLiteral("error"),
                                               QStringLiteral("-show_entries"), QStringLiteral("stream=codec_type"),
                                               QStringLiteral("-of"), QStringLiteral("default=nw=1:nk=1"), file});
    return int(QString::fromUtf8(result.standardOutput).split(QLatin1Char('\n')).count(type));
}

double integratedLoudness(const QString& file)
{
    return lastNumberAfter(ffmpegReport(file, QStringLiteral("ebur128")), QStringLiteral("I:"));
}

double meanVolume(const QString& file)
{
    return lastNumberAfter(ffmpegReport(file, QStringLiteral("volumedetect")), QStringLiteral("mean_volume:"));
}

// -ss and -t stand before -i, so they limit what is read from the file. The pan filter then passes
// on the chosen channel alone: channel 1 gives "pan=mono|c0=c1", the right side of a stereo
// stream.
double channelVolume(const QString& file, int channel, double start, double length)
{
    const auto result = vantle::test::runTool(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-nostats"), QStringLiteral("-ss"), QString::number(start),
         QStringLiteral("-t"), QString::number(length), QStringLiteral("-i"), file, QStringLiteral("-map"),
         QStringLiteral("0:a:0"), QStringLiteral("-af"), QStringLiteral("pan=mono|c0=c%1,volumedetect").arg(channel),
         QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    return lastNumberAfter(QString::fromUtf8(result.standardError + result.standardOutput),
                           QStringLiteral("mean_volume:"));
}

QSize displayedSize(const QString& file)
{
    const auto result = vantle::test::runTool(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v:0"),
         QStringLiteral("-show_entries"), QStringLiteral("stream=width,height:stream_side_data=rotation"),
         QStringLiteral("-of"), QStringLiteral("json"), file});
    const QJsonObject stream = QJsonDocument::fromJson(result.standardOutput)
                                   .object()
                                   .value(QStringLiteral("streams"))
                                   .toArray()
                                   .at(0)
                                   .toObject();
    // Missing JSON parts turn into empty objects and then into 0, so a file without a video stream
    // gives 0x0 and no error.
    const QSize stored(stream.value(QStringLiteral("width")).toInt(), stream.value(QStringLiteral("height")).toInt());
    for (const QJsonValue& entry : stream.value(QStringLiteral("side_data_list")).toArray()) {
        // The sign and full half turns do not matter: -90 and 270 both leave 90 and swap the
        // sides, while 180 leaves 0 and keeps them.
        if (std::abs(entry.toObject().value(QStringLiteral("rotation")).toInt()) % 180 == 90)
            return stored.transposed();
    }
    return stored;
}

// Decodes one frame to raw 8-bit gray, one byte per pixel, and returns the highest byte, 0 to 255.
int brightestPixel(const QString& file, double seconds)
{
    const auto result = vantle::test::runTool(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-ss"), QString::number(seconds),
         QStringLiteral("-i"), file, QStringLiteral("-frames:v"), QStringLiteral("1"), QStringLiteral("-f"),
         QStringLiteral("rawvideo"), QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("-")});
    // This stays -1 when ffmpeg gives no frame, for example past the end of the file, which keeps
    // that case apart from a black picture's 0.
    int brightest = -1;
    // The cast matters where char is signed: a pixel of 200 would otherwise count as -56.
    for (char c : result.standardOutput)
        brightest = std::max(brightest, int(static_cast<unsigned char>(c)));
    return brightest;
}

// Returns names and not paths; a missing folder gives an empty list.
QStringList toolFolders(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("VantleTools-*")}, QDir::Dirs | QDir::Hidden);
}

// Use a new probe for each run. Nothing clears observed, so after a second start the lists would
// go on growing and waitForResult would see the first run's result. The callbacks hold this, so
// the probe has to stay alive while they can be called.
void RunProbe::start(const VideoToolRequest& request)
{
    VideoToolsService::run(
        request, this,
        [this](const std::shared_ptr<platform::ProcessHandle>& process) {
            // The process is stored before the hook runs, so onLaunch finds it as the last entry
            // of observed.launches. Progress is handled in the same order.
            observed.launches << process;
            if (onLaunch)
                onLaunch(*this);
        },
        [this](std::optional<double> fraction, std::optional<qint64> bytes) {
            observed.progress.append({fraction, bytes});
            if (onProgress)
                onProgress(*this);
        },
        [this](const VideoToolResult& result) { observed.result = result; });
}

// A failed run ends the wait as well, since any result counts; look at observed.result to tell how
// it went.
bool RunProbe::waitForResult(int timeoutMs)
{
    return vantle::test::waitUntil([this] { return observed.result.has_value(); }, timeoutMs);
}

VideoToolRequest requestFor(VideoTool tool, const QString& input, const QString& destination)
{
    VideoToolRequest request;
    request.tool = tool;
    request.inputs = {input};
    request.destination = destination;
    // The suffix has no dot and keeps its case, so "a.M4V" gives "M4V". Fields not set here keep
    // their defaults, and a test changes those it needs.
    request.compression.sourceExtension = QFileInfo(input).suffix();
    return request;
}

} // namespace toolstest
