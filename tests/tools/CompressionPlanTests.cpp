/*
 * Checks how CompressionPlan turns a source's media info and the chosen options into rates,
 * encoders, an estimated size and warnings, and how NumberText reads and writes numbers. The
 * planning tests start from exampleSource() and exampleOptions() and change a few fields, so an
 * edit to either helper moves expected values throughout. The figures follow one model: the video
 * rate is the source's rate less its audio, times several factors, and the size is rate × seconds
 * ÷ 8 plus 2 %. With a target size the same sum runs backwards.
 */
#include "engine/common/DownloadError.h"
#include "tools/CompressionPlan.h"
#include "tools/NumberText.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// The choice shown under a title, as the options column maps it.
template <typename Case, typename Title> Case titled(const QList<Case>& cases, Title title, const QString& text)
{
    for (const Case& c : cases) {
        if (title(c) == text)
            return c;
    }
    // ADD_FAILURE() records the failure and carries on, which suits a function that must return a
    // value; the ASSERT macros need a void one. The test then continues with the first choice but
    // is already marked as failed. The list must not be empty.
    ADD_FAILURE() << "no choice titled " << text.toStdString();
    return cases.first();
}

CompressionGoal goal(const QString& text)
{
    return titled(compressiongoal::allCases(), compressiongoal::title, text);
}

CompressionResolution resolution(const QString& text)
{
    return titled(compressionresolution::allCases(), compressionresolution::title, text);
}

CompressionAudio audio(const QString& text)
{
    return titled(compressionaudio::allCases(), compressionaudio::title, text);
}

// The source of the worked examples: 60 s, 8 Mbit/s, AAC at 128 kbit/s, 1080 lines, 50 MB.
ConversionMediaInfo exampleSource()
{
    ConversionMediaInfo info;
    info.videoCodec = QStringLiteral("h264");
    info.audioCodec = QStringLiteral("aac");
    info.duration = 60;
    info.width = 1920;
    info.height = 1080;
    info.bitRate = 8000000;
    info.audioBitRate = 128000;
    // Set independently of the rate: 8 Mbit/s over 60 s would come to 60 MB. A target size must
    // stay under this figure, and TheFiveMessages types exactly 50 to hit the bound.
    info.fileSize = 50000000;
    return info;
}

CompressionOptions exampleOptions()
{
    CompressionOptions options;
    options.goal = goal(QStringLiteral("Balanced"));
    options.quality = CompressionQuality::standard;
    options.resolution = resolution(QStringLiteral("Original"));
    options.format = CompressionFormat::sameAsInput;
    options.sourceExtension = QStringLiteral("mp4");
    options.codec = CompressionCodec::h264;
    options.audio = audio(QStringLiteral("Keep audio"));
    return options;
}

// Returns the message of a refused plan, or an empty text when planning succeeds, so a table row
// can expect either. Any exception other than DownloadError escapes and fails the test.
QString planError(const ConversionMediaInfo& info, const CompressionOptions& options)
{
    try {
        CompressionPlan::make(info, options);
    } catch (const DownloadError& error) {
        return error.errorDescription();
    }
    return {};
}

} // namespace

TEST(CompressionPlanTest, QualityExample)
{
    const CompressionPlan plan = CompressionPlan::make(exampleSource(), exampleOptions());
    EXPECT_EQ(plan.encoder, CompressionEncoder::h264);
    EXPECT_TRUE(plan.copiesAudio);
    EXPECT_FALSE(plan.removesAudio);
    EXPECT_EQ(plan.audioBitRate, 128000);
    // The audio comes off the total first: 8000000 − 128000 = 7872000, and 7872000 × 0.58 =
    // 4565760.
    EXPECT_EQ(plan.videoBitRate, 4565760);
    // (4565760 + 128000) × 60 ÷ 8 = 35203200 bytes, and 2 % on top gives 35907264.
    EXPECT_EQ(plan.estimatedBytes, 35907264);
    EXPECT_DOUBLE_EQ(plan.uncertainty, 0.2);
    EXPECT_FALSE(plan.heightLimit.has_value());
    EXPECT_TRUE(plan.usesHardware);
    EXPECT_FALSE(plan.usesTwoPass);
    EXPECT_TRUE(plan.supportsFastStart);
    EXPECT_FALSE(plan.qualityWarning);
    EXPECT_EQ(plan.outputExtension, "mp4");
    EXPECT_EQ(plan.audioEncoder, "aac");
}

TEST(CompressionPlanTest, TargetSizeExample)
{
    CompressionOptions options = exampleOptions();
    options.audio = audio(QStringLiteral("Compress audio"));
    options.usesTargetSize = true;
    options.targetMegabytes = NumberText::parseTyped(QStringLiteral("10"));
    options.accurateSize = true;
    const CompressionPlan plan = CompressionPlan::make(exampleSource(), options);
    EXPECT_FALSE(plan.copiesAudio);
    EXPECT_EQ(plan.audioBitRate, 96000);
    // 10 MB is 80000000 bits; over 60 s with the 2 % allowance that is 80000000 ÷ 61.2 ≈ 1307189.5
    // bit/s, and less 96000 for audio it rounds to 1211190.
    EXPECT_EQ(plan.videoBitRate, 1211190);
    // The rounded rate goes back through the estimate: (1211190 + 96000) × 60 ÷ 8 × 1.02 =
    // 10000003.5, which is why the result lies 4 bytes above the target.
    EXPECT_EQ(plan.estimatedBytes, 10000004);
    EXPECT_DOUBLE_EQ(plan.uncertainty, 0.1);
    EXPECT_TRUE(plan.usesTwoPass);
    EXPECT_FALSE(plan.usesHardware);
    EXPECT_FALSE(plan.qualityWarning);
}

TEST(CompressionPlanTest, TheFiveMessages)
{
    const QString tooSmall = QStringLiteral("Enter a target size of at least 1 MB.");
    struct Case {
        const char* targetText;
        QString sourceExtension;
        std::optional<double> duration;
        QString expected;
    };
    const QString target = QStringLiteral("Choose a target smaller than the original file.");
    // An empty expected message means that the plan must succeed. A lone comma counts as the
    // decimal point, but "1.000,5" with both signs is refused, and so are hexadecimal, infinite
    // and not-a-number texts. The last row also shows that the extension's case does not matter.
    const Case cases[] = {
        {"10", QStringLiteral("wmv"), 60,
         QStringLiteral("This input format cannot be used for compression. Choose MP4, MKV, AVI, MOV, FLV, or WebM.")},
        {"0.5", QStringLiteral("mp4"), 60, tooSmall},
        {"abc", QStringLiteral("mp4"), 60, tooSmall},
        {"", QStringLiteral("mp4"), 60, tooSmall},
        {"1.000,5", QStringLiteral("mp4"), 60, tooSmall},
        {"0x10", QStringLiteral("mp4"), 60, tooSmall},
        {"inf", QStringLiteral("mp4"), 60, tooSmall},
        {"nan", QStringLiteral("mp4"), 60, tooSmall},
        {"10 MB", QStringLiteral("mp4"), 60, tooSmall},
        {"10", QStringLiteral("mp4"), std::nullopt,
         QStringLiteral("The video duration is needed to target a file size.")},
        {"50", QStringLiteral("mp4"), 60, target}, // exactly the source's size
        {"1", QStringLiteral("mp4"), 60,
         QStringLiteral("This target leaves too little room for video. Choose a larger size or remove audio.")},
        {" 1,5\n", QStringLiteral("mp4"), 60, QString()}, // 1.5 MB reads fine
        {"+2e1", QStringLiteral("MP4"), 60, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.targetText);
        ConversionMediaInfo info = exampleSource();
        info.duration = c.duration;
        if (!c.duration)
            info.bitRate.reset();
        CompressionOptions options = exampleOptions();
        options.sourceExtension = c.sourceExtension;
        options.usesTargetSize = true;
        options.audio = audio(QStringLiteral("Remove audio"));
        options.targetMegabytes = NumberText::parseTyped(QString::fromUtf8(c.targetText));
        // This row alone keeps the audio: 1 MB allows 8000000 ÷ 61.2 ≈ 130719 bit/s in all, and
        // the copied 128000 leaves about 2719 for video. The 1.5 MB row, without audio, has about
        // 196078 for video and passes.
        if (QString::fromUtf8(c.targetText) == QLatin1String("1"))
            options.audio = audio(QStringLiteral("Keep audio"));
        EXPECT_EQ(planError(info, options), c.expected);
    }
}

TEST(CompressionPlanTest, TypedSizesIgnoreTheProcessLocale)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied at once, since a later setlocale() call may overwrite the text behind the pointer.
    // The locale belongs to the whole process, so it is put back below; the checks are EXPECTs,
    // which carry on after a failure and so reach that line.
    const std::string saved = previous ? previous : "C";
    // A locale with a decimal comma, when the system has one.
    const bool switched = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(NumberText::parseTyped(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(NumberText::parseTyped(QStringLiteral("1,5")), 1.5);
    EXPECT_EQ(NumberText::decimal(2.5), "2.5");
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!switched)
        GTEST_LOG_(INFO) << "de_DE.UTF-8 is not installed; checked in the C locale only";
}

TEST(CompressionPlanTest, NumberTextsAreFixedAndRoundTrip)
{
    // decimal() is expected to keep at least one digit after the point, to avoid exponents, and to
    // write as many digits as it takes to read the same double back: 0.1 + 0.2 is not the double
    // 0.3, so it needs 17 significant digits.
    const std::pair<double, const char*> cases[] = {{5, "5.0"},   {0.25, "0.25"},
                                                    {1.5, "1.5"}, {1e-05, "0.00001"},
                                                    {4.5, "4.5"}, {123456789.0, "123456789.0"},
                                                    {-3, "-3.0"}, {0.1 + 0.2, "0.30000000000000004"}};
    for (const auto& [value, expected] : cases)
        EXPECT_EQ(NumberText::decimal(value), QString::fromLatin1(expected));
    EXPECT_EQ(NumberText::fixed(12.5, 6), "12.500000");
}

TEST(CompressionPlanTest, FactorsFloorsAndContainers)
{
    struct Case {
        const char* name;
        CompressionFormat format;
        CompressionCodec codec;
        QString goal;
        QString resolution;
        QString sourceVideo;
        QString sourceAudio;
        int sourceHeight;
        CompressionEncoder encoder;
        QString audioEncoder;
        bool copiesAudio;
        double pictureFactor; // expected V ÷ (7872000 × 0.58 × encoder × goal)
        double encoderGoal;
        bool hardware;
    };
    // The container can overrule the requested codec: the WebM, AVI and FLV rows expect an encoder
    // other than the one asked for. AAC into WebM and Opus into MOV must be re-encoded.
    // audioEncoder is filled in even for a copy, as the MKV row expects "aac" beside copied FLAC.
    // From 2160 lines to 480p the picture factor would be (480 ÷ 2160)² ≈ 0.049, so the floor of
    // 0.15 applies.
    const Case cases[] = {
        {"webm re-encodes aac with opus", CompressionFormat::webm, CompressionCodec::hevc, "Balanced", "Original",
         "h264", "aac", 1080, CompressionEncoder::vp9, "libopus", false, 1, 0.78, false},
        {"webm copies opus, vp9 source", CompressionFormat::webm, CompressionCodec::h264, "Balanced", "Original", "vp9",
         "opus", 1080, CompressionEncoder::vp9, "libopus", true, 1, 1.0, false},
        {"avi ignores hevc", CompressionFormat::avi, CompressionCodec::hevc, "Fast", "Original", "h264", "mp3", 1080,
         CompressionEncoder::mpeg4, "libmp3lame", true, 1, 1.25 * 1.1, false},
        {"flv ignores hevc", CompressionFormat::flv, CompressionCodec::hevc, "Balanced", "Original", "h264", "aac",
         1080, CompressionEncoder::h264, "aac", true, 1, 1.0, true},
        {"mkv hevc from h264", CompressionFormat::mkv, CompressionCodec::hevc, "Smaller file", "Original", "h264",
         "flac", 1080, CompressionEncoder::hevc, "aac", true, 1, 0.75 * 0.85, false},
        {"mov hevc from hevc", CompressionFormat::mov, CompressionCodec::hevc, "Balanced", "Original", "hevc", "opus",
         1080, CompressionEncoder::hevc, "aac", false, 1, 1.0, true},
        {"2160 source at 480p floors the picture factor", CompressionFormat::mp4, CompressionCodec::h264, "Balanced",
         "480p", "h264", "aac", 2160, CompressionEncoder::h264, "aac", true, 0.15, 1.0, true},
        {"720p from 1080", CompressionFormat::mp4, CompressionCodec::h264, "Balanced", "720p", "h264", "aac", 1080,
         CompressionEncoder::h264, "aac", true, (720.0 / 1080) * (720.0 / 1080), 1.0, true},
        {"2160p on 1080 never upscales", CompressionFormat::mp4, CompressionCodec::h264, "Balanced", "2160p", "h264",
         "aac", 1080, CompressionEncoder::h264, "aac", true, 1, 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionMediaInfo info = exampleSource();
        info.videoCodec = c.sourceVideo;
        info.audioCodec = c.sourceAudio;
        info.width = c.sourceHeight * 16 / 9;
        info.height = c.sourceHeight;
        CompressionOptions options = exampleOptions();
        options.format = c.format;
        options.codec = c.codec;
        options.goal = goal(c.goal);
        options.resolution = resolution(c.resolution);
        const CompressionPlan plan = CompressionPlan::make(info, options);
        EXPECT_EQ(plan.encoder, c.encoder);
        EXPECT_EQ(plan.audioEncoder, c.audioEncoder);
        EXPECT_EQ(plan.copiesAudio, c.copiesAudio);
        EXPECT_EQ(plan.audioBitRate, c.copiesAudio ? 128000 : 192000);
        EXPECT_EQ(plan.usesHardware, c.hardware);
        // The 7872000 has the source's 128000 taken off even in rows that re-encode the audio at
        // 192000. The tolerance of 1 covers rounding to whole bits.
        EXPECT_NEAR(double(plan.videoBitRate), 7872000 * 0.58 * c.pictureFactor * c.encoderGoal, 1.0);
        if (c.resolution != QLatin1String("Original")) {
            // heightLimit holds the choice, not the resulting height: "2160p" on a 1080-line
            // source still gives 2160, although the picture factor stays 1. chopped(1) drops the
            // "p".
            EXPECT_EQ(plan.heightLimit, c.resolution.chopped(1).toInt());
        }
    }
}

TEST(CompressionPlanTest, PortraitSourcesPlanByTheirShorterSide)
{
    // The limit bounds the shorter side, whichever way the picture stands: a portrait 1080 × 1920 is not
    // scaled at "1080p" and is scaled to 720 × 1280 at "720p", like its landscape twin.
    struct Case {
        int width;
        int height;
        const char* resolution;
        double pictureFactor;
    };
    // Both 720p rows expect (720 ÷ 1080)² ≈ 0.444, about 2029227 bit/s. Measured by height, the
    // portrait one would come to (720 ÷ 1920)² ≈ 0.141 before the floor, so the pair tells the two
    // rules apart.
    const Case cases[] = {
        {1080, 1920, "1080p", 1.0},
        {1080, 1920, "720p", (720.0 / 1080) * (720.0 / 1080)},
        {1920, 1080, "720p", (720.0 / 1080) * (720.0 / 1080)},
        {1080, 1920, "1440p", 1.0},
        {2160, 3840, "480p", 0.15},
        {1080, 1920, "Original", 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " " + c.resolution);
        ConversionMediaInfo info = exampleSource();
        info.width = c.width;
        info.height = c.height;
        CompressionOptions options = exampleOptions();
        options.resolution = resolution(QString::fromUtf8(c.resolution));
        const CompressionPlan plan = CompressionPlan::make(info, options);
        EXPECT_NEAR(double(plan.videoBitRate), 7872000 * 0.58 * c.pictureFactor, 1.0);
    }

    ConversionMediaInfo info = exampleSource();
    info.width = 1080;
    info.height = 1920;
    CompressionOptions options = exampleOptions();
    options.resolution = resolution(QStringLiteral("1080p"));
    // A target for the same portrait source warns by the effective height (1080: floor 1 Mbit/s).
    options.usesTargetSize = true;
    options.targetMegabytes = NumberText::parseTyped(QStringLiteral("7"));
    options.audio = audio(QStringLiteral("Remove audio"));
    const CompressionPlan target = CompressionPlan::make(info, options);
    EXPECT_TRUE(target.qualityWarning); // 56 Mbit / 61.2 s ≈ 915 kbit/s
    options.targetMegabytes = NumberText::parseTyped(QStringLiteral("8"));
    EXPECT_FALSE(CompressionPlan::make(info, options).qualityWarning); // ≈ 1046 kbit/s
}

TEST(CompressionPlanTest, WarningFloorsByHeight)
{
    // Raw rate 900 kbit/s with audio removed: warns under the 1 Mbit/s floor (1080 and up), not under 500 k.
    struct Case {
        int height;
        bool warns;
    };
    const Case cases[] = {{2160, true}, {1440, true}, {1080, true}, {1079, false}, {720, false}, {719, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        ConversionMediaInfo info = exampleSource();
        // Keeps the picture wider than tall, so the height under test is the shorter side that the
        // plan goes by; 1079 lines give a width of 1918 after integer division.
        info.width = c.height * 16 / 9;
        info.height = c.height;
        CompressionOptions options = exampleOptions();
        options.usesTargetSize = true;
        options.audio = audio(QStringLiteral("Remove audio"));
        // Turns the wanted rate back into a size: 900000 × 1.02 × 60 ÷ 8 = 6885000 bytes, or 6.885
        // MB. It passes through text like a typed size, which relies on decimal() keeping every
        // digit.
        options.targetMegabytes = NumberText::parseTyped(NumberText::decimal(0.9e6 * 1.02 * 60 / 8 / 1e6));
        const CompressionPlan plan = CompressionPlan::make(info, options);
        EXPECT_NEAR(double(plan.videoBitRate), 900000, 1.0);
        EXPECT_EQ(plan.qualityWarning, c.warns);
    }
    // Above 2159 lines the floor is 4 Mbit/s: 3 Mbit/s warns.
    ConversionMediaInfo info = exampleSource();
    info.width = 3840;
    info.height = 2160;
    info.fileSize = 500000000;
    CompressionOptions options = exampleOptions();
    options.usesTargetSize = true;
    options.audio = audio(QStringLiteral("Remove audio"));
    // Comes to 22.95 MB. 3 Mbit/s would clear the 1 Mbit/s floor, so only the higher one can cause
    // this warning; the 2160 row above would warn under either.
    options.targetMegabytes = NumberText::parseTyped(NumberText::decimal(3e6 * 1.02 * 60 / 8 / 1e6));
    EXPECT_TRUE(CompressionPlan::make(info, options).qualityWarning);
}

TEST(CompressionPlanTest, SourcesWithoutAudioOrDuration)
{
    ConversionMediaInfo info = exampleSource();
    info.audioCodec.reset();
    info.audioBitRate.reset();
    // With no audio codec in the source, the three choices must lead to the same result: no audio,
    // and the full 8000000 × 0.58 = 4640000 for video.
    for (const char* choice : {"Keep audio", "Compress audio", "Remove audio"}) {
        CompressionOptions options = exampleOptions();
        options.audio = audio(QString::fromUtf8(choice));
        const CompressionPlan plan = CompressionPlan::make(info, options);
        EXPECT_TRUE(plan.removesAudio) << choice;
        EXPECT_EQ(plan.audioBitRate, 0) << choice;
        EXPECT_NEAR(double(plan.videoBitRate), 8000000 * 0.58, 1.0) << choice; // no audio share taken off
    }
    // No duration and no container rate: no estimate, the floor rate, no failure.
    info.duration.reset();
    info.bitRate.reset();
    const CompressionPlan plan = CompressionPlan::make(info, exampleOptions());
    EXPECT_FALSE(plan.estimatedBytes.has_value());
    EXPECT_EQ(plan.videoBitRate, 150000); // 250000 × 0.58 is below the floor
    // "Smaller file" and an accurate target never use the hardware encoder.
    CompressionOptions smaller = exampleOptions();
    smaller.goal = goal(QStringLiteral("Smaller file"));
    EXPECT_FALSE(CompressionPlan::make(exampleSource(), smaller).usesHardware);
}

TEST(CompressionPlanTest, HugeRatesFromTheFileStayInRange)
{
    // The probe reports what the file's metadata says; the sum of such rates must neither overflow nor
    // leave the plan's range (an overflow aborts this test under the undefined-behaviour checks).
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    // Two rates at this limit add up to 2^63, one more than qint64 can hold, so capping each rate
    // does not by itself keep their sum in range.
    constexpr qint64 limit = qint64(1) << 62;
    struct Case {
        const char* name;
        std::optional<qint64> bitRate;
        std::optional<qint64> audioBitRate;
        double duration;
        bool usesTargetSize;
        std::optional<qint64> estimate; // absent: only the range is checked
    };
    // The expected estimates are the cap itself: one rate of 2^62 over 60 s already means 7.5 ×
    // 2^62 bytes. In the target row, 10^18 bytes within a millionth of a second ask for about 8 ×
    // 10^24 bit/s, beyond qint64. In the last row, subtracting the lowest qint64 from 8000000
    // would overflow.
    const Case cases[] = {
        // The video rate reaches its limit of 2^62 too.
        {"audio 2^62 beside the largest video rate", largest, limit, 60, false, limit},
        {"the largest audio rate", largest, largest, 60, false, limit},
        {"a target beside audio 2^62", 8000000, limit, 1e-6, true, {}},
        {"a negative audio rate", 8000000, std::numeric_limits<qint64>::min(), 60, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversionMediaInfo info = exampleSource();
        info.bitRate = c.bitRate;
        info.audioBitRate = c.audioBitRate;
        info.duration = c.duration;
        // Lets the target of 1e12 MB through: 10^18 bytes is still under the largest qint64, about
        // 9.22 × 10^18, while the example's 50 MB would have it refused as larger than the source.
        info.fileSize = largest;
        CompressionOptions options = exampleOptions();
        options.quality = CompressionQuality::veryHigh;
        options.goal = goal(QStringLiteral("Fast"));
        options.usesTargetSize = c.usesTargetSize;
        options.targetMegabytes = NumberText::parseTyped(QStringLiteral("1e12"));
        const CompressionPlan plan = CompressionPlan::make(info, options);
        EXPECT_TRUE(plan.copiesAudio);
        EXPECT_GE(plan.videoBitRate, 150000);
        EXPECT_LE(plan.videoBitRate, limit);
        // An ASSERT, because the lines below dereference the estimate, which must not happen when
        // it is empty.
        ASSERT_TRUE(plan.estimatedBytes.has_value());
        EXPECT_GE(*plan.estimatedBytes, 0);
        EXPECT_LE(*plan.estimatedBytes, limit);
        if (c.estimate) {
            EXPECT_EQ(plan.estimatedBytes, c.estimate);
        }
    }
}
