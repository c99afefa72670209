/*
 * Finds out whether ffmpeg can encode on the VAAPI render node by running real one-frame encodes,
 * and remembers the answer per ffmpeg path. A lookup takes a test override first, then a
 * remembered answer, and only then probes: device access is checked, the full profile is built,
 * and the encoders that fail their run are blanked. One mutex guards the override and the
 * remembered answers, but is not held while ffmpeg runs.
 */
#include "engine/ffmpeg/HardwareEncoder.h"

#include "platform/ProcessHandle.h"

#include <QFileInfo>
#include <QHash>

#include <exception>
#include <mutex>

namespace HardwareEncoder {

namespace {

std::mutex g_mutex;
// An absent profile is stored too, so a computer without usable hardware is not probed again on
// each call.
QHash<QString, std::optional<HardwareEncoderProfile>> g_probed; // by ffmpeg path
// A flag of its own, because an override holding no profile is a valid answer meaning "no
// hardware".
bool g_overridden = false;
std::optional<HardwareEncoderProfile> g_override;

// One black frame through the encoder into the null muxer. A missing driver, device or encoder makes
// ffmpeg fail at once; the time limit only guards against a hanging driver.
bool encodesOneFrame(const QString& ffmpegPath, const HardwareEncoderProfile& profile, const QString& encoder)
{
    QStringList arguments = {QStringLiteral("-hide_banner"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                             QStringLiteral("error")};
    // These must come before "-i", as they set up the device that the upload filter uses later.
    arguments << profile.inputArguments;
    arguments << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
              << QStringLiteral("color=black:size=256x144:rate=1") << QStringLiteral("-frames:v") << QStringLiteral("1")
              << QStringLiteral("-c:v") << encoder << profile.encoderArguments;
    // After an upload filter the encoder receives device frames, and asking for yuv420p, a
    // software format, would clash with them.
    if (!profile.uploadsFrames)
        arguments << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p");
    arguments << QStringLiteral("-f") << QStringLiteral("null") << QStringLiteral("-");
    try {
        platform::ProcessOptions options;
        options.program = ffmpegPath;
        options.arguments = arguments;
        options.mergeStderrIntoStdout = true;
        auto process = platform::ProcessHandle::create(options);
        process->start();
        auto exit = process->waitForExit(15000);
        // No exit within 15 seconds counts as a failed encoder. The second wait, after the kill,
        // has no limit, so the process has ended before this returns.
        if (!exit) {
            process->kill();
            process->waitForExit();
            return false;
        }
        process->readAll();
        return !exit->crashed && exit->code == 0;
    } catch (const std::exception&) {
        // An ffmpeg that cannot even be started gives the same answer as a failed encode, so the
        // caller falls back to software.
        return false;
    }
}

std::optional<HardwareEncoderProfile> probe(const QString& ffmpegPath)
{
    const QString node = defaultRenderNode();
    const QFileInfo device(node);
    // Checked before any process is started: a node this user may not both read and write is
    // treated like a missing one.
    if (!device.exists() || !device.isReadable() || !device.isWritable())
        return std::nullopt;
    return keepWorkingEncoders(ffmpegPath, vaapiProfile(node));
}

} // namespace

// Each encoder is tested on its own, so hardware that manages H.264 but not HEVC keeps its profile
// with hevcEncoder empty. Callers must therefore check the name they need, not just that a profile
// came back.
std::optional<HardwareEncoderProfile> keepWorkingEncoders(const QString& ffmpegPath, HardwareEncoderProfile profile)
{
    if (!profile.h264Encoder.isEmpty() && !encodesOneFrame(ffmpegPath, profile, profile.h264Encoder))
        profile.h264Encoder.clear();
    if (!profile.hevcEncoder.isEmpty() && !encodesOneFrame(ffmpegPath, profile, profile.hevcEncoder))
        profile.hevcEncoder.clear();
    if (profile.h264Encoder.isEmpty() && profile.hevcEncoder.isEmpty())
        return std::nullopt;
    return profile;
}

QString defaultRenderNode()
{
    return QStringLiteral("/dev/dri/renderD128");
}

HardwareEncoderProfile vaapiProfile(const QString& renderNode)
{
    HardwareEncoderProfile profile;
    profile.name = QStringLiteral("VAAPI");
    profile.inputArguments = {QStringLiteral("-vaapi_device"), renderNode};
    profile.h264Encoder = QStringLiteral("h264_vaapi");
    profile.hevcEncoder = QStringLiteral("hevc_vaapi");
    profile.encoderArguments = {QStringLiteral("-vf"), QStringLiteral("format=nv12,hwupload")};
    profile.uploadsFrames = true;
    return profile;
}

std::optional<HardwareEncoderProfile> usableProfile(const QString& ffmpegPath)
{
    {
        std::lock_guard guard(g_mutex);
        if (g_overridden)
            return g_override;
        const auto found = g_probed.constFind(ffmpegPath);
        if (found != g_probed.constEnd())
            return *found;
    }
    // Probed without the lock: two first calls at once may both probe, and agree.
    const auto profile = probe(ffmpegPath);
    std::lock_guard guard(g_mutex);
    // When two threads probed the same path, the later insert simply replaces the earlier one.
    g_probed.insert(ffmpegPath, profile);
    return profile;
}

void overrideProfileForTesting(std::optional<HardwareEncoderProfile> profile)
{
    std::lock_guard guard(g_mutex);
    g_overridden = true;
    g_override = std::move(profile);
}

void resetProfileOverrideForTesting()
{
    std::lock_guard guard(g_mutex);
    // Remembered probes are left alone by both test functions, so a path probed before the
    // override gets its earlier answer back.
    g_overridden = false;
    g_override.reset();
}

} // namespace HardwareEncoder
