#pragma once

#include "tools/VideoToolRequest.h"
#include "tools/VideoToolsService.h"

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace platform {
class ProcessHandle;
}

// Media and helpers for the tool runs, made by the real ffmpeg in a folder shared by the tests of one
// process. Every clip is small and a few seconds long.
namespace toolstest {

QString workFolder(); // the process's scratch folder (made on first use)

// Clips made on first use (absolute paths).
QString noisyClip();      // 640x360 25 fps, 4 s, hard to compress (≈ 4 MB), AAC sine
QString smallNoisyClip(); // 320x180 25 fps, 4 s, noisy (≈ 1.5 MB), AAC sine
QString longNoisyClip();  // 640x360 25 fps, 20 s, noisy, no audio (≈ 5 MB)
QString portraitClip();   // 180x320 25 fps, 2 s, no audio
QString longerClip();     // 320x180 25 fps, 2.2 s, AAC: splits into 0.2 s parts
QString blackClip();      // 320x180 black, 3 s, AAC
QString quietClip();      // 320x180, 4 s, sine at −30 dB
QString noiseClip();      // 320x180, 3 s, pink noise
QString monoClip();       // 320x180 25 fps, 1 s, mono AAC sine
QString leftOnlyClip();   // 320x180 25 fps, 1 s, stereo AAC: a sine on the left, silence on the right
QString wideClip();       // 1920x1080 10 fps, 1 s, no audio
QString turnedClip();     // wideClip() stored with a quarter-turn display rotation: shown as 1080x1920
QString shortAudio();     // 1 s AAC in .m4a
QString rawH264();        // 160x90, 1 s raw H.264 stream: ffprobe reports no duration

// What ffprobe says about one stream entry ("a:0", "sample_rate"); empty when absent.
QString streamEntry(const QString& file, const QString& stream, const QString& entry);
int streamCount(const QString& file, const QString& type); // "video", "audio", "subtitle"
// The integrated loudness (LUFS) and mean volume (dB) of the first audio stream.
double integratedLoudness(const QString& file);
double meanVolume(const QString& file);
// The mean volume (dB) of one channel (0: left) of the first audio stream, from start for length seconds.
double channelVolume(const QString& file, int channel, double start, double length);
// The picture's size as a player shows it: width and height swapped for a quarter-turn rotation.
QSize displayedSize(const QString& file);
// The brightest luma value of the frame at the given time.
int brightestPixel(const QString& file, double seconds);

// The "VantleTools-" folders inside folder.
QStringList toolFolders(const QString& folder);

// One tool run through VideoToolsService::run, waited for on the event loop.
struct Observed {
    QList<std::shared_ptr<platform::ProcessHandle>> launches;
    QList<std::pair<std::optional<double>, std::optional<qint64>>> progress;
    std::optional<VideoToolResult> result;
};

class RunProbe : public QObject {
public:
    // Starts the run; onProgress / onLaunch (when set) run on the main thread for every report.
    void start(const VideoToolRequest& request);
    bool waitForResult(int timeoutMs = 120000);

    Observed observed;
    std::function<void(RunProbe&)> onProgress;
    std::function<void(RunProbe&)> onLaunch;
};

// A request for tool with one input, writing into destination.
VideoToolRequest requestFor(VideoTool tool, const QString& input, const QString& destination);

} // namespace toolstest
