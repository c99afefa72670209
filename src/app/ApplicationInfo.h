#pragma once

#include <QVariantMap>

// The application's information dictionary: the version, the build number and the update settings this
// build was made with (CMake: VANTLE_UPDATE_FEED_URL, VANTLE_UPDATE_PUBLIC_KEY, VANTLE_BUILD_NUMBER).
namespace appinfo {

inline constexpr const char* kShortVersionKey = "CFBundleShortVersionString";
inline constexpr const char* kBuildVersionKey = "CFBundleVersion";
inline constexpr const char* kFeedURLKey = "UpdateFeedURL";
inline constexpr const char* kPublicKeyKey = "UpdatePublicEDKey";

QVariantMap applicationInfo();

} // namespace appinfo
