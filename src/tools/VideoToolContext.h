#pragma once

#include "engine/ffmpeg/ConversionMediaInfo.h"
#include "engine/ffmpeg/HardwareEncoder.h"
#include "tools/VideoToolRequest.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What a tool's builder needs of a run: the request (absolute paths), the probes of its inputs and the
// run's private temporary folder.
struct VideoToolContext {
    VideoToolRequest request;
    QList<ConversionMediaInfo> infos; // one per input, in input order
    QString temporaryFolder;          // absolute, private
    // The hardware encoder of this computer, asked only by a compression planned for it.
    std::function<std::optional<HardwareEncoderProfile>()> hardwareProfile;
};
