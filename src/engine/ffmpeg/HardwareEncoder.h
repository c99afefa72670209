#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// How ffmpeg encodes H.264 and HEVC on the graphics hardware of this computer. Linux offers VAAPI on
// most Intel and AMD systems; it is used only when the render node exists and a one-frame test encode
// succeeds. Without a usable profile the converter encodes in software straight away.
struct HardwareEncoderProfile {
    QString name;                 // "VAAPI"
    QStringList inputArguments;   // global arguments placed before "-i", e.g. the VAAPI device
    QString h264Encoder;          // empty when this hardware cannot encode H.264
    QString hevcEncoder;          // empty when this hardware cannot encode HEVC
    QStringList encoderArguments; // follow the encoder name, e.g. the upload filter
    bool uploadsFrames = false;   // frames go to the device by a filter: no "-pix_fmt" argument

    bool operator==(const HardwareEncoderProfile&) const = default;
};

namespace HardwareEncoder {

// The render node the VAAPI profile uses.
QString defaultRenderNode();

// The VAAPI profile for a render node, with both encoders named (not yet tested).
HardwareEncoderProfile vaapiProfile(const QString& renderNode);

// The profile ffmpeg at ffmpegPath can use on this computer, or none. The first call per ffmpeg path
// tests the hardware with one-frame encodes (a few hundred milliseconds at most) and the answer is
// remembered for the rest of the run; call it on a worker thread.
std::optional<HardwareEncoderProfile> usableProfile(const QString& ffmpegPath);

// The profile with only the encoders that turn one test frame into a packet with ffmpeg at ffmpegPath;
// none when neither does. Blocks for the test encodes.
std::optional<HardwareEncoderProfile> keepWorkingEncoders(const QString& ffmpegPath, HardwareEncoderProfile profile);

// Tests: makes usableProfile answer profile (nullopt: no hardware) without probing, until reset.
void overrideProfileForTesting(std::optional<HardwareEncoderProfile> profile);
void resetProfileOverrideForTesting();

} // namespace HardwareEncoder
