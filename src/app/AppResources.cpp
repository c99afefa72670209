/*
 * Loads the logo at the first request, then hands out the same result until the path is changed.
 */
#include "app/AppResources.h"

namespace appresources {

namespace {

QString& logoPath()
{
    static QString path = QStringLiteral(":/VantleLogo.png");
    return path;
}

// Outer empty means not tried yet; inner empty means loading failed, which is remembered and not
// retried.
std::optional<std::optional<QPixmap>>& cache()
{
    static std::optional<std::optional<QPixmap>> cached;
    return cached;
}

} // namespace

const std::optional<QPixmap>& logo()
{
    auto& cached = cache();
    if (!cached) {
        QPixmap pixmap;
        if (pixmap.load(logoPath()) && !pixmap.isNull())
            cached = std::optional<QPixmap>(pixmap);
        else
            cached = std::optional<QPixmap>();
    }
    return *cached;
}

void setLogoPathForTesting(const QString& path)
{
    logoPath() = path;
    cache().reset();
}

} // namespace appresources
