/*
 * Pins each settings key constant to the exact text its value is stored under, by walking a table
 * that pairs the constant with a literal and comparing the two as QString.
 */
#include "platform/SettingsKeys.h"

#include <QString>

#include <gtest/gtest.h>

// The names are what users' settings files hold: renaming a constant must never change a stored name.
TEST(SettingsKeys, EveryNameIsTheStoredOne)
{
    namespace keys = platform::settingskeys;
    // The right column is spelled out by hand and not derived from the constants, so a changed
    // constant shows up as a mismatch. Suffixes such as ".v1" belong to the stored name.
    const struct {
        QLatin1StringView key;
        const char* stored;
    } cases[] = {
        {keys::appearance, "appearance"},
        {keys::hasCompletedOnboarding, "hasCompletedOnboarding"},
        {keys::downloadDirectory, "downloadDirectory"},
        {keys::youtubeNotchPreviewEnabled, "youtubeNotchPreviewEnabled"},
        {keys::downloadRecipes, "downloadRecipes.v1"},
        {keys::unreadableDownloadRecipes, "downloadRecipes.v1.unreadable"},
        {keys::defaultDownloadRecipe, "defaultDownloadRecipe"},
        {keys::recentCompressionOutputs, "vantle.recentCompressionOutputs.v1"},
        {keys::automaticallyChecksForUpdates, "automaticallyChecksForUpdates"},
        {keys::lastUpdateCheckDate, "lastUpdateCheckDate"},
        {keys::youtubeSessionSource, "youtubeSessionSource"},
        {keys::youtubeBrowserProfile, "youtubeBrowserProfile"},
        {keys::youtubeCookieFile, "youtubeCookieFile"},
        {keys::youtubeProfileBookmark, "youtubeProfileBookmark"},
        {keys::youtubeProfileBookmarkPath, "youtubeProfileBookmarkPath"},
        {keys::youtubeLastConnected, "youtubeLastConnected"},
        {keys::youtubeCheckedConfiguration, "youtubeCheckedConfiguration"},
        {keys::youtubeWebHost, "youtubeWebHost"},
    };
    // EXPECT_EQ carries on after a mismatch, so one run reports every name that differs.
    for (const auto& c : cases)
        EXPECT_EQ(QString(c.key), QString::fromLatin1(c.stored));
}
