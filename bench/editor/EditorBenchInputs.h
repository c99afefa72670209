#pragma once

#include <QString>
#include <QStringList>

// What the editor's benchmarks share: their inputs, made once and kept.
//   VANTLE_BENCH_DIR          where inputs are made (default: <temp>/vantle-editor-bench)
//   VANTLE_BENCH_ITERATIONS   iterations per measurement (default: the benchmark's own)
namespace editorbench {

int iterations(int byDefault);

// A 30 fps H.264 + AAC file of the lavfi picture source, named name in the inputs' folder; videoOptions go
// to the encoder. Made once: an existing file is taken as it is. Throws when ffmpeg fails.
QString makeInput(const QString& name, const QString& source, const QStringList& videoOptions = {});

} // namespace editorbench
