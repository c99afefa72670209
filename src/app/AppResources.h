#pragma once

#include <QPixmap>
#include <QString>

#include <optional>

// Images that ship with the application.
namespace appresources {

// The logo "VantleLogo.png", read on first use and kept for the run; none when the resource is missing
// or cannot be read as an image.
const std::optional<QPixmap>& logo();

// Reads the logo from another file from now on (tests point it at a missing file).
void setLogoPathForTesting(const QString& path);

} // namespace appresources
