#pragma once

#include <QVariantMap>

// The application's information dictionary: the version, the build number and the update settings this
// build was made with (CMake: VANTLE_UPDATE_FEED_URL, VANTLE_UPDATE_PUBLIC_KEY, VANTLE_BUILD_NUMBER).
namespace appinfo {

// The keys live only in this in-memory dictionary; nothing stores them.
inline constexpr const char* kVersionKey = "Version";
inline constexpr const char* kBuildNumberKey = "BuildNumber";
inline constexpr const char* kFeedURLKey = "UpdateFeedURL";
inline constexpr const char* kPublicKeyKey = "UpdatePublicEDKey";

QVariantMap applicationInfo();

} // namespace appinfo
