#pragma once

// The application's identifier: a fixed reverse-domain text, the same wherever
// the application names itself (online configuration, default folders).
inline constexpr char kAppBundleIdentifier[] = "org.velmo.VelmoConverter";
