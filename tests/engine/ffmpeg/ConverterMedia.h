#pragma once

#include <QString>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

// Extra tiny media for the inspection and converter tests, made once by the real ffmpeg and kept in the
// shared fixture cache (160x90 or 320x180, one second unless said otherwise). Every function returns an
// absolute path and throws std::runtime_error when ffmpeg cannot make the file.
namespace convertertest {

QString h264Mp3Mp4();    // H.264 yuv420p + MP3 in .mp4
QString h264M4v();       // H.264 yuv420p + AAC in .m4v
QString hevc10M4v();     // HEVC yuv420p10le + AAC in .m4v
QString pcmMov();        // H.264 yuv420p + PCM s16le in .mov
QString coverArtMp3();   // MP3 with an attached PNG picture
QString matroskaAsMp4(); // H.264 + AAC in Matroska, named .mp4
QString yuv444Mp4();     // H.264 yuv444p + AAC in .mp4
QString oddSizeMp4();    // H.264 yuv444p 1x1 + AAC in .mp4 (libx264 cannot make 4:2:0 of it)
QString twoAudioMkv();   // H.264 + two AAC tracks + one subtitle track in .mkv
QString longMpeg4Mkv();  // 60 s MPEG-4 Part 2 320x180 + AAC: slow to re-encode, quick to make
QString longH264Mp4();   // 30 s H.264 yuv420p 320x180 + AAC in .mp4 (≈ 2.6 MB; ≈ 130 KB as MP3)
QString textAsMp4();     // a text file named .mp4

// Absolute path of ffprobe/ffmpeg on PATH (empty when missing).
QString ffprobePath();

// ffprobe's codec_name of the first stream of a type ("video"/"audio"); empty when none.
QString probeCodec(const QString& file, const QString& type);
int countStreams(const QString& file, const QString& type);

} // namespace convertertest
