/*
 * Checks the ffmpeg arguments that VideoToolCommands::build plans for a tool, without starting
 * ffmpeg or needing the named files. source() describes a made-up clip, and context() puts one or
 * more of them into a request with matching input paths. A test then changes the fields it is
 * about, builds the command and looks up arguments with valueOf(). Besides the main run, the tests
 * cover the software run that goes with a hardware encoder, the captions copy and the planned
 * length.
 */
#include "engine/ffmpeg/HardwareEncoder.h"
#include "tools/CompressionOptions.h"
#include "tools/VideoToolCommand.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A 10 s H.264 clip. Without audio both the audio codec and its bit rate stay unset.
// pictureDuration is left unset too; PlannedLengths fills it in where it matters.
ConversionMediaInfo source(int width, int height, bool audio = true)
{
    ConversionMediaInfo info;
    info.videoCodec = QStringLiteral("h264");
    if (audio) {
        info.audioCodec = QStringLiteral("aac");
        info.audioBitRate = 128000;
    }
    info.duration = 10;
    info.width = width;
    info.height = height;
    info.bitRate = 4000000;
    info.fileSize = 5000000;
    return info;
}

// Makes one input path for each info, in the same order, so inputs and infos match by index: the
// third clip is /v/in2.mp4. The temporary folder is plain text here, which lets tests compare
// whole output paths.
VideoToolContext context(VideoTool tool, const QList<ConversionMediaInfo>& infos)
{
    VideoToolContext c;
    c.request.tool = tool;
    for (qsizetype i = 0; i < infos.size(); ++i)
        c.request.inputs << QStringLiteral("/v/in%1.mp4").arg(i);
    c.request.compression.sourceExtension = QStringLiteral("mp4");
    c.infos = infos;
    c.temporaryFolder = QStringLiteral("/tmp/VantleTools-X");
    return c;
}

// The value following option in arguments; empty when absent.
QString valueOf(const QStringList& arguments, const QString& option)
{
    // The first occurrence counts, so for an option given several times, such as -i, this finds
    // the first value. An expected empty string below means that the option is not there.
    const qsizetype at = arguments.indexOf(option);
    return at >= 0 && at + 1 < arguments.size() ? arguments.at(at + 1) : QString();
}

} // namespace

TEST(VideoToolCommandTest, TempoChains)
{
    const std::pair<double, const char*> cases[] = {{1.5, "atempo=1.5"},
                                                    {3, "atempo=2,atempo=1.5"},
                                                    {4, "atempo=2,atempo=2.0"},
                                                    {0.25, "atempo=0.5,atempo=0.5"},
                                                    {0.3, "atempo=0.5,atempo=0.6"},
                                                    {1, "atempo=1.0"}};
    for (const auto& [speed, chain] : cases)
        EXPECT_EQ(VideoToolCommands::tempoChain(speed), QString::fromLatin1(chain)) << speed;
}

TEST(VideoToolCommandTest, FilterValuesAreEscapedForBothLevels)
{
    // The option level escapes \ ' : and white space at either end; the graph level then escapes \ ' [ ] , ;
    // and white space at either end of the option-level text. White space inside stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"/t/a,b'c:d[e]f;g\\h.srt", "/t/a\\,b\\\\\\'c\\\\:d\\[e\\]f\\;g\\\\\\\\h.srt"},
        {"/t/clips /a b.srt", "/t/clips /a b.srt"},
        {" notes.srt", "\\\\ notes.srt"},
        {"notes.srt ", "notes.srt\\\\\\ "},
        {"\tnotes.srt\n", "\\\\\tnotes.srt\\\\\\\n"},
        {"  ", "\\\\ \\\\\\ "},
    };
    // A quote ends up behind three backslashes: the option level adds one, then the graph level
    // escapes both that backslash and the quote. A colon gets two, as the graph level escapes just
    // the added backslash. A leading blank also gets two, because the backslash now stands at the
    // start in its place, while a trailing blank is still at the end and gets three.
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(VideoToolCommands::filterValue(QString::fromUtf8(path)), QString::fromUtf8(expected)) << path;
}

TEST(VideoToolCommandTest, MergeGivesSilentSourcesToInputsWithoutAudio)
{
    ConversionMediaInfo noAudioNoDuration = source(640, 360, false);
    noAudioNoDuration.duration.reset();
    // The files are inputs 0 to 2, so the silent sources become 3 and 4. The first clip therefore
    // takes its sound from input 3, the second from its own file and the third from input 4.
    VideoToolContext c = context(VideoTool::merge, {source(640, 360, false), source(640, 360), noAudioNoDuration});
    const VideoToolCommand command = VideoToolCommands::build(c);
    const QString graph = valueOf(command.mainRun, "-filter_complex");
    // concat needs matching audio formats, so real and silent sound alike is brought to 48 kHz
    // stereo float and starts at time 0.
    const QString audio = QStringLiteral("aresample=48000:async=1:first_pts=0,aformat=sample_fmts=fltp:sample_rates="
                                         "48000:channel_layouts=stereo,asetpts=PTS-STARTPTS");
    EXPECT_TRUE(graph.contains("[3:a:0]" + audio + "[a0]"));
    EXPECT_TRUE(graph.contains("[1:a:0]" + audio + "[a1]"));
    EXPECT_TRUE(graph.contains("[4:a:0]" + audio + "[a2]"));
    // concat reads its pads clip by clip, picture before sound; n=3 with one of each makes six.
    EXPECT_TRUE(graph.endsWith("[v0][a0][v1][a1][v2][a2]concat=n=3:v=1:a=1[v][a]"));
    // Silent sources follow the files: 10 s for the first, 0.1 s for the one without a duration.
    const QString joined = command.mainRun.join(' ');
    // anullsrc has no end of its own, so -t has to come before its -i to limit it.
    EXPECT_TRUE(joined.contains("-f lavfi -t 10.0 -i anullsrc=channel_layout=stereo:sample_rate=48000 -f lavfi -t 0.1 "
                                "-i anullsrc"));
    // 10 s + 10 s. The clip without a duration adds nothing, although its silence lasts 0.1 s.
    EXPECT_DOUBLE_EQ(command.expectedDuration, 20.0);
}

TEST(VideoToolCommandTest, CompressScaleAndHardwareChains)
{
    struct Case {
        const char* name;
        int width;
        int height;
        CompressionResolution resolution;
        QString scale;
    };
    // The factor is 720 divided by the shorter side, at most 1 so that a small picture is not
    // enlarged. 1920x1080 gives 2/3 and so 1280x720; 1080x1920 gives 720x1280. Halving, cutting
    // and doubling keeps both sides even. The commas inside min() are escaped, or the graph would
    // take them for the start of the next filter.
    const QString to720 = QStringLiteral(
        "scale=trunc(min(1\\,720/min(iw\\,ih))*iw/2)*2:trunc(min(1\\,720/min(iw\\,ih))*ih/2)*2:flags=fast_bilinear");
    // An empty scale means no filter is needed: the shorter side is 1080 already and both sides
    // are even. The odd width is cut from 1279 to 1278 even at the original resolution, as 4:2:0
    // video needs even sides.
    const Case cases[] = {
        {"720p from 1080", 1920, 1080, CompressionResolution::lines720, to720},
        {"1080p on 1080", 1920, 1080, CompressionResolution::lines1080, ""},
        // A portrait picture is limited by its shorter side, its width.
        {"720p from portrait 1080", 1080, 1920, CompressionResolution::lines720, to720},
        {"1080p on portrait 1080", 1080, 1920, CompressionResolution::lines1080, ""},
        {"odd width", 1279, 720, CompressionResolution::original, "scale=trunc(iw/2)*2:trunc(ih/2)*2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoToolContext ctx = context(VideoTool::compress, {source(c.width, c.height)});
        ctx.request.compression.resolution = c.resolution;
        // No hardware: one software list.
        VideoToolCommand command = VideoToolCommands::build(ctx);
        EXPECT_EQ(valueOf(command.mainRun, "-vf"), c.scale);
        EXPECT_EQ(valueOf(command.mainRun, "-c:v"), "libx264");
        EXPECT_FALSE(command.softwareRun.has_value());

        // VAAPI: one chain, scale first; no pixel format; the device before the input.
        ctx.hardwareProfile = [] { return HardwareEncoder::vaapiProfile("/dev/dri/renderD128"); };
        command = VideoToolCommands::build(ctx);
        EXPECT_EQ(command.mainRun.count("-vf"), 1);
        // hwupload comes last because the scale filter works on frames in main memory; after the
        // upload they are hardware surfaces. Both belong in one -vf, since a second one would
        // replace the first.
        EXPECT_EQ(valueOf(command.mainRun, "-vf"),
                  c.scale.isEmpty() ? QString("format=nv12,hwupload") : c.scale + ",format=nv12,hwupload");
        EXPECT_EQ(valueOf(command.mainRun, "-c:v"), "h264_vaapi");
        EXPECT_FALSE(command.mainRun.contains("-pix_fmt"));
        EXPECT_FALSE(command.mainRun.contains("-prio_speed"));
        EXPECT_LT(command.mainRun.indexOf("-vaapi_device"), command.mainRun.indexOf("-i"));
        // The software run is a complete argument list of its own, without the device, and writes
        // to the same output path as the hardware run.
        ASSERT_TRUE(command.softwareRun.has_value());
        EXPECT_EQ(valueOf(*command.softwareRun, "-c:v"), "libx264");
        EXPECT_FALSE(command.softwareRun->contains("-vaapi_device"));
        EXPECT_EQ(command.softwareRun->last(), command.mainRun.last());
    }
}

TEST(VideoToolCommandTest, CompressAudioAndContainerArguments)
{
    // WebM re-encodes AAC with Opus at 48 kHz; M4V forces the MP4 muxer; removing audio drops its map.
    VideoToolContext webm = context(VideoTool::compress, {source(640, 360)});
    webm.request.compression.format = CompressionFormat::webm;
    webm.request.compression.audio = CompressionAudio::compress;
    const QStringList w = VideoToolCommands::build(webm).mainRun;
    EXPECT_EQ(valueOf(w, "-c:a"), "libopus");
    // The source has 128000 bit/s, so compressing really lowers the rate.
    EXPECT_EQ(valueOf(w, "-b:a"), "96000");
    EXPECT_EQ(valueOf(w, "-ar"), "48000");
    EXPECT_TRUE(w.last().endsWith("/result.webm"));

    VideoToolContext m4v = context(VideoTool::compress, {source(640, 360)});
    // The upper-case extension checks that the container is chosen without regard to case.
    m4v.request.compression.sourceExtension = "M4V";
    const QStringList m = VideoToolCommands::build(m4v).mainRun;
    EXPECT_EQ(valueOf(m, "-f"), "mp4");
    EXPECT_EQ(valueOf(m, "-movflags"), "+faststart");

    VideoToolContext mute = context(VideoTool::compress, {source(640, 360)});
    mute.request.compression.audio = CompressionAudio::remove;
    const QStringList r = VideoToolCommands::build(mute).mainRun;
    // The question mark makes the map optional in ffmpeg, so it would do no harm for a silent
    // clip; here it has to be gone because the sound is not wanted.
    EXPECT_FALSE(r.contains("0:a:0?"));
    EXPECT_TRUE(r.contains("-an"));
    EXPECT_EQ(valueOf(r, "-movflags"), "+faststart");
}

TEST(VideoToolCommandTest, TimesAreWrittenInFixedNotation)
{
    VideoToolContext trim = context(VideoTool::trimSplit, {source(640, 360)});
    trim.request.start = 2.5;
    trim.request.end = 7;
    VideoToolCommand command = VideoToolCommands::build(trim);
    EXPECT_EQ(valueOf(command.mainRun, "-ss"), "2.5");
    // -t is a length and not an end time: 7 - 2.5 = 4.5.
    EXPECT_EQ(valueOf(command.mainRun, "-t"), "4.5");
    // A time this small is where the usual short number format would switch to an exponent, 1e-05.
    trim.request.start = 0.00001;
    trim.request.end = 0.00002;
    command = VideoToolCommands::build(trim);
    EXPECT_EQ(valueOf(command.mainRun, "-ss"), "0.00001");
    EXPECT_FALSE(command.mainRun.join(' ').contains("e-"));

    VideoToolContext parts = context(VideoTool::trimSplit, {source(640, 360)});
    parts.request.trim.mode = TrimMode::splitIntoParts;
    parts.request.trim.segmentLength = 60;
    command = VideoToolCommands::build(parts);
    // The segment muxer cuts at key frames, so they are forced where the cuts should fall.
    // n_forced counts those forced so far: the first comes at 0 s, the next at 60 s, then at 120
    // s.
    EXPECT_EQ(valueOf(command.mainRun, "-force_key_frames"), "expr:gte(t,n_forced*60.0)");
    EXPECT_EQ(valueOf(command.mainRun, "-segment_time"), "60.0");
    EXPECT_TRUE(command.segmenting);

    // The segment muxer expands "%" in the whole path: the folder's own "%" is doubled, the pattern is not.
    VideoToolContext percent = parts;
    // Left as it is, the "%d" in the folder name would be read as a place for the part number.
    percent.temporaryFolder = "/tmp/50%d/VantleTools-X";
    EXPECT_EQ(VideoToolCommands::build(percent).mainRun.last(), "/tmp/50%%d/VantleTools-X/part-%03d.mp4");

    VideoToolContext markers = context(VideoTool::trimSplit, {source(640, 360)});
    markers.request.trim.mode = TrimMode::splitAtMarkers;
    // Of these, only 5 lies inside the 100 s clip: 0 and -3 are not after its start, and 200 is
    // past its end.
    markers.request.trim.splitTimes = {0, 5, -3, 200};
    markers.infos[0].duration = 100;
    EXPECT_EQ(valueOf(VideoToolCommands::build(markers).mainRun, "-segment_times"), "5.000000");
    markers.infos[0].duration.reset(); // no duration: every positive marker stays
    EXPECT_EQ(valueOf(VideoToolCommands::build(markers).mainRun, "-segment_times"), "5.000000,200.000000");
}

TEST(VideoToolCommandTest, BurnedCaptionsAreReadFromTheCopyTheRunMakes)
{
    // Building touches no file: the command names the copy, and the run makes it before ffmpeg starts.
    VideoToolContext burn = context(VideoTool::subtitles, {source(640, 360)});
    // The copy gets a fixed lower-case name, so neither the chosen file's name nor its upper-case
    // extension reaches the filter graph. The temporary folder's path still does, which is why the
    // expected value goes through filterValue.
    burn.request.secondary = QStringLiteral("/nowhere/Talk.SRT");
    burn.request.subtitleMode = SubtitleMode::burnIn;
    const VideoToolCommand burned = VideoToolCommands::build(burn);
    ASSERT_TRUE(burned.captionsCopy.has_value());
    EXPECT_EQ(*burned.captionsCopy, "/tmp/VantleTools-X/captions.srt");
    EXPECT_EQ(valueOf(burned.mainRun, "-vf"),
              "subtitles=filename=" + VideoToolCommands::filterValue(*burned.captionsCopy));
    EXPECT_FALSE(burned.mainRun.contains("/nowhere/Talk.SRT"));

    // Selectable captions are muxed from the file as chosen; nothing is copied.
    VideoToolContext track = burn;
    track.request.subtitleMode = SubtitleMode::selectable;
    const VideoToolCommand muxed = VideoToolCommands::build(track);
    EXPECT_FALSE(muxed.captionsCopy.has_value());
    EXPECT_TRUE(muxed.mainRun.contains("/nowhere/Talk.SRT"));
    // The source is an mp4, but the selectable track changes the result's container.
    EXPECT_EQ(muxed.outputExtension, "mkv");
}

// The length each tool's result must reach: the source's, its picture's where only the picture is kept, the
// range as far as the source reaches, the length after a speed change, the merged clips' together.
TEST(VideoToolCommandTest, PlannedLengths)
{
    // The two lengths differ so that each check shows which one was used: 10 for the whole file, 9
    // for the picture alone.
    ConversionMediaInfo longerSound = source(640, 360);
    longerSound.pictureDuration = 9; // the container's 10 s include a longer soundtrack
    // The context is taken by value, so change edits a copy that is used for this one build.
    const auto planned = [](VideoToolContext c, const std::function<void(VideoToolContext&)>& change = {}) {
        if (change)
            change(c);
        return VideoToolCommands::build(c).plannedLength;
    };
    const auto range = [](double start, double end) {
        return [start, end](VideoToolContext& c) {
            c.request.start = start;
            c.request.end = end;
        };
    };
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::compress, {longerSound})), 10);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::compress, {longerSound}),
                             [](VideoToolContext& c) { c.request.compression.audio = CompressionAudio::remove; }),
                     9);
    // The whole 10 s are played at four times the speed: 10 / 4 = 2.5.
    EXPECT_DOUBLE_EQ(
        planned(context(VideoTool::speed, {longerSound}), [](VideoToolContext& c) { c.request.speed = 4; }), 2.5);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::removeAudio, {longerSound})), 9);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::replaceAudio, {longerSound})), 9);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::cropResize, {longerSound})), 10);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::cleanup, {longerSound})), 10);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::trimSplit, {longerSound}), range(2, 6)), 4);
    // The end is past the source and is cut back to 10, which leaves 10 - 7 = 3. The GIF below is
    // cut back to the picture's 9 instead, which leaves 2.
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::trimSplit, {longerSound}), range(7, 10.05)), 3);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::gif, {longerSound}), range(7, 10.05)), 2); // a GIF has no sound
    // For a split, the length is that of all parts together and not the 3 s of one part.
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::trimSplit, {longerSound}),
                             [](VideoToolContext& c) {
                                 c.request.trim.mode = TrimMode::splitIntoParts;
                                 c.request.trim.segmentLength = 3;
                             }),
                     10);
    ConversionMediaInfo unknown = source(640, 360);
    unknown.duration.reset();
    // 10 + 10: the clip of unknown length adds nothing to the sum.
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::merge, {longerSound, unknown, source(320, 180)})), 20);
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::cropResize, {unknown})), 0); // not known: not checked
    // With no source length to cut it back, the range counts as asked: 3 - 1 = 2.
    EXPECT_DOUBLE_EQ(planned(context(VideoTool::trimSplit, {unknown}), range(1, 3)), 2);
}
