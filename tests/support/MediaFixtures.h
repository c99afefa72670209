#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace vantle::test {

class LoopbackHttpServer;

// Small media files made by the real ffmpeg (lavfi testsrc2 picture + sine tone, 25 fps, 48 kHz stereo,
// 2 seconds), created on first use and kept in a cache folder of the build tree, shared by every test
// process (creation is serialised by a lock file and each result appears atomically under its final
// name, so parallel ctest runs are safe). Every accessor returns an absolute path and throws
// std::runtime_error (with ffmpeg's error text) when the fixture cannot be made.
//
// Treat the returned files as read-only: copy one into a test's own temporary folder before changing it.
//
// What the real yt-dlp 2025.04.30 (generic extractor, `--ignore-config --dump-single-json`) reports for
// these fixtures when served by LoopbackHttpServer (checked by tests/support/SupportTests.cpp):
//
//  * Direct file, e.g. server.url("/media/clip.mp4"): extractor "generic", id and title "clip" (the file's
//    base name), "direct": true, one format with format_id = the extension ("mp4"), ext "mp4",
//    protocol "http", no height/codecs (yt-dlp does not probe direct files), "timestamp" from
//    Last-Modified. No duration. format_id comes from the Content-Type's subtype: clip.webm "webm",
//    clip-hevc.mkv "x-matroska" (ext "mkv"), audio.mp3 "mpeg" (ext "mp3", vcodec "none", acodec "mp3"),
//    audio.m4a "fmp4" (ext "m4a", vcodec "none"), audio.wav "wav" (vcodec "none").
//    A file whose transfer is cut off (LoopbackHttpServer::cutAfter) is resumed with a Range request.
//  * DASH, server.url("/dash/manifest.mpd"): extractor "generic", id/title "manifest", five formats, all
//    protocol "http_dash_segments" (fragments fetched from the server: an init segment + 2 or 3
//    one-second chunks each), "tbr" set, no "filesize", and no "duration" at the top level:
//        "0"  mp4  avc1.42c01e  640x360  acodec "none"   (video only, ~300 kbit/s)
//        "1"  mp4  avc1.42c00c  320x180  acodec "none"   (video only, ~150 kbit/s)
//        "2"  webm vp09.00.21.08 640x360 acodec "none"   (video only, ~250 kbit/s)
//        "3"  m4a  vcodec "none" acodec "mp4a.40.2"      (audio only, 64 kbit/s, asr 48000)
//        "4"  webm vcodec "none" acodec "opus"           (audio only, 48 kbit/s, asr 48000)
//    yt-dlp's default pick is "2+4" (ext webm). Downloading "0+3" merges to MP4 with the real ffmpeg.
//  * HLS, server.url("/hls/master.m3u8"): extractor "generic", id/title "master", duration 2, two muxed
//    formats (H.264 + AAC in MPEG-TS, ext "mp4", protocol "m3u8_native", 2 segments each); format ids come
//    from the BANDWIDTH attribute: "235" (320x180, avc1.42c00c + mp4a.40.2) and "400" (640x360,
//    avc1.42c01e + mp4a.40.2). Use heights, not these ids, in assertions if you can.
//  * HTML page, server.url("/page/index.html"): extractor "html5" (HTML5MediaEmbed), id "index-1", title
//    "<page title> (1)" (yt-dlp numbers embedded media), one format "0" (ext "mp4", protocol "http", no
//    height), and "subtitles": {"en": [{"ext": "vtt", "url": ".../page/captions.en.vtt"}]}. No
//    "automatic_captions": the generic extractor never produces automatic captions (a stand-in tool is the
//    only way to test those offline). Every <track> (kind "subtitles" or "captions") becomes a subtitles
//    entry keyed by srclang. A <source ... res="180" label="180p"> gives format_id "180p" with height 180;
//    a <source src="manifest.mpd" type="application/dash+xml"> adds the DASH formats above. Use
//    htmlPage() with LoopbackHttpServer::addPage for such pages.
//  No `--force-generic-extractor` is needed for any of these.
class MediaFixtures {
public:
    // The cache folder (created when missing): $VANTLE_FIXTURE_CACHE_DIR when set, else the build tree's
    // fixtures folder; a version subfolder changes when the fixture recipes change.
    static QString cacheFolder();

    // Single files.
    static QString mp4();          // clip.mp4: H.264 640x360 + AAC, 2 s, moov at the front
    static QString smallMp4();     // small.mp4: H.264 320x180 + AAC, 2 s
    static QString videoOnlyMp4(); // video-only.mp4: H.264 640x360, no audio stream, 2 s
    static QString webm();         // clip.webm: VP9 320x180 + Opus, 2 s
    static QString hevcMkv();      // clip-hevc.mkv: HEVC 320x180 + AAC, 2 s
    static QString m4a();          // audio.m4a: AAC only, 2 s
    static QString mp3();          // audio.mp3: MP3 128 kbit/s, 2 s
    static QString wav();          // audio.wav: PCM s16le 48 kHz stereo, 2 s
    static QString vttCaptions();  // captions.en.vtt: two cues, "Hello from the first caption" /
                                   // "And the second one"
    static QString srtCaptions();  // captions.en.srt: the same two cues as SRT
    // long-audio.flac: FLAC mono 44.1 kHz tone, 6 minutes: its MP3 takes ffmpeg a second or more, long
    // enough to stop yt-dlp's audio step while it runs. Not mounted by serveAll.
    static QString longAudio();
    static constexpr double longAudioSeconds = 360;

    // Folders.
    static QString dashFolder(); // manifest.mpd + init-streamN.* + chunk-streamN-0000K.*
    static QString hlsFolder();  // master.m3u8 + v0.m3u8 (360p) + v1.m3u8 (180p) + v*_00K.ts
    static QString htmlFolder(); // index.html (title "Loopback Clip"), clip.mp4, captions.en.vtt

    static QString captionText(int index); // the text of cue 0 or 1

    // An HTML page with one <video> of the given sources and tracks. A source whose type is empty gets
    // <video src=...> semantics (a single src attribute) when it is the only one.
    struct Source {
        QString src;
        QString type;   // "video/mp4", "application/dash+xml", ...; may be empty
        int height = 0; // > 0 adds res="<h>" label="<h>p" (yt-dlp then reports that height and id)
    };
    struct Track {
        QString src;
        QString srclang = QStringLiteral("en");
        QString label = QStringLiteral("English");
        QString kind = QStringLiteral("subtitles");
    };
    static QByteArray htmlPage(const QString& title, const QList<Source>& sources, const QList<Track>& tracks);

    // Mounts every fixture on the server and returns the URLs:
    //   /media/<file>          each single file above (clip.mp4, small.mp4, video-only.mp4, clip.webm,
    //                          clip-hevc.mkv, audio.m4a, audio.mp3, audio.wav, captions.en.vtt, captions.en.srt)
    //   /dash/manifest.mpd     the DASH set
    //   /hls/master.m3u8       the HLS set
    //   /page/index.html       the HTML page with captions
    // Creates every fixture (a few seconds the first time in a build tree).
    struct Urls {
        QString mp4, smallMp4, videoOnlyMp4, webm, hevcMkv, m4a, mp3, wav, vtt, srt;
        QString dash, hls, page;
    };
    static Urls serveAll(LoopbackHttpServer& server);
};

} // namespace vantle::test
