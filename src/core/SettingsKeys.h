/*
 * Gives each user setting key one shared spelling as a constant. Every value equals its identifier
 * except DefaultProfileKey, whose stored text differs.
 */
#pragma once

// The keys of the user settings (see GlobalRes for the registered defaults).
namespace SettingsKeys {
// Inline constexpr arrays have one definition across all files and pass where a const char* is
// wanted, as in the QString::fromLatin1 call in ScriptBridgeHelper.
inline constexpr char AppMaxConvertNumKey[] = "AppMaxConvertNumKey";
inline constexpr char AppVideoOutputFolderKey[] = "AppVideoOutputFolderKey";
inline constexpr char AppAudioOutputFolderKey[] = "AppAudioOutputFolderKey";
inline constexpr char AppSnapShotFolderKey[] = "AppSnapShotFolderKey";
inline constexpr char AppBSyncToiTunesKey[] = "AppBSyncToiTunesKey";
inline constexpr char AppDefaultAudioCodecNameKey[] = "AppDefaultAudioCodecNameKey";
inline constexpr char AppDefaultVideoCodecNameKey[] = "AppDefaultVideoCodecNameKey";
// Settings already saved are found by this exact text; changing it leaves those values unread.
inline constexpr char DefaultProfileKey[] = "Default_Profile_key";
inline constexpr char UseIBooksAuthor[] = "UseIBooksAuthor";
inline constexpr char WaterMarkTextColorKey[] = "WaterMarkTextColorKey";
inline constexpr char WaterMarkTextBGColorKey[] = "WaterMarkTextBGColorKey";
inline constexpr char WaterMarkTextSizeKey[] = "WaterMarkTextSizeKey";
// Without a registered default; readers handle their absence.
inline constexpr char PlaylistNameKey[] = "PlaylistNameKey";
inline constexpr char ExperimentalKey[] = "ExperimentalKey";
inline constexpr char BookmarksKey[] = "BookmarksKey";
inline constexpr char ShowProductsStartUpKey[] = "ShowProductsStartUpKey";
} // namespace SettingsKeys
