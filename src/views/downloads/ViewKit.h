#pragma once

#include "ui/ViewKit.h"

#include <QString>

// The few building blocks the download views share: the basic labels and layouts of ui/ViewKit and a
// path helper.
namespace downloadviews {

using viewkit::column;
using viewkit::ElidedLabel;
using viewkit::row;
using viewkit::setTone;
using viewkit::text;
using viewkit::Tone;
using viewkit::wrappingText;

// The last component of a folder path ("/home/a/Music/" → "Music").
QString lastPathComponent(const QString& path);

} // namespace downloadviews
