/*
 * Context places the settings tree (AppSettings holding the WindowConfig list and
 * PackagingSettings) beside the asset table, icon, package metadata, page scripts and permission
 * data. PermissionData is only forward-declared, and Context holds it through a shared_ptr, so
 * this header needs no permission headers. Optional fields tell an unset value apart from a set
 * one.
 */
#pragma once
// The one compiled-in record of the program: settings, embedded files, window icon, package
// metadata, global page scripts and permission data. Built once at start-up, then read-only.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/asset_table.h"
#include "context/version.h"

namespace shell {

namespace permissions {
struct PermissionData;
}

struct PreventOverflowMargin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
// A flag, or a margin to keep free.
struct PreventOverflowConfig {
  bool enabled = false;
  std::optional<PreventOverflowMargin> margin;
};
struct Position {
  double x = 0;
  double y = 0;
};
struct Color {
  // Alpha defaults to 255, so a default Color is opaque black.
  std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
};
enum class Theme { Light, Dark };
enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class BackgroundThrottling { Disabled, Suspend, Throttle };
enum class ScrollBarStyle { Default, FluentOverlay };
struct WindowEffectsConfig {
  std::vector<std::string> effects;
  std::optional<std::string> state;
  std::optional<double> radius;
  std::optional<Color> color;
};

// Every window option with the platform default; the program's values are set in
// generate_context.
struct WindowConfig {
  // The defaults describe one visible, resizable 800 by 600 window labelled "main" that loads
  // index.html.
  std::string label = "main";
  bool create = true;
  std::string url = "index.html";
  std::optional<std::string> user_agent;
  bool drag_drop_enabled = true;
  bool center = false;
  std::optional<double> x, y;
  double width = 800;
  double height = 600;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<PreventOverflowConfig> prevent_overflow;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  std::string title = "Shell App";
  bool fullscreen = false;
  bool focus = true;
  bool focusable = true;
  bool transparent = false;
  bool maximized = false;
  bool visible = true;
  bool decorations = true;
  bool always_on_bottom = false;
  bool always_on_top = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  std::optional<std::string> window_classname;
  std::optional<Theme> theme;
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;
  std::optional<Position> traffic_light_position;
  bool hidden_title = false;
  bool accept_first_mouse = false;
  std::optional<std::string> tabbing_identifier;
  std::optional<std::string> additional_browser_args;
  bool shadow = true;
  std::optional<WindowEffectsConfig> window_effects;
  bool incognito = false;
  std::optional<std::string> parent;
  std::optional<std::string> proxy_url;
  bool zoom_hotkeys_enabled = false;
  bool browser_extensions_enabled = false;
  bool use_https_scheme = false;
  // Unset by default; generate_context sets it to false for the program's window.
  std::optional<bool> devtools;
  std::optional<Color> background_color;
  std::optional<BackgroundThrottling> background_throttling;
  bool javascript_disabled = false;
  bool allow_link_preview = true;
  bool disable_input_accessory_view = false;
  std::optional<std::string> data_directory;
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;
  std::optional<std::string> activity_name;
  std::optional<std::string> created_by_activity_name;
  std::optional<std::string> requested_by_scene_identifier;
  bool general_autofill_enabled = true;
};

struct DiskImageLayout {
  std::uint32_t window_width = 0, window_height = 0;
  std::uint32_t app_x = 0, app_y = 0;
  std::uint32_t applications_x = 0, applications_y = 0;
};

// Values for installers and packages; the shell does not read them while it runs.
struct PackagingSettings {
  // Icon paths in the order given.
  std::vector<std::string> icons;
  std::string minimum_macos_version;
  DiskImageLayout macos_disk_image;
  std::string minimum_ios_version;
  std::string linux_rpm_release;
  std::uint32_t minimum_android_sdk = 0;
};

struct AppSettings {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::optional<std::string> content_security_policy;
  std::map<std::string, std::string> extra_response_headers;
  bool global_script_interface = false;
  bool freeze_prototype = false;
  std::string frontend_dist;
  PackagingSettings packaging;
  std::map<std::string, std::string> plugin_settings;
};

struct PackageMetadata {
  std::string name;
  // Parsed from AppSettings::version by generate_context.
  SemVer version;
  std::string authors;
  std::string description;
  std::string build_package_name;
};

struct RgbaImage {
  // At four bytes a pixel, a 32 by 32 icon takes 4096 bytes of rgba.
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, four bytes a pixel
};

struct Context {
  AppSettings settings;
  AssetTable assets;
  RgbaImage default_window_icon;
  PackageMetadata package;
  // Scripts in the order generate_context lists them.
  std::vector<std::string> global_page_scripts;
  // Shared, so copies of a Context refer to one PermissionData rather than duplicating it.
  std::shared_ptr<permissions::PermissionData> permissions;

  // Requires at least one window, since front() on an empty vector is undefined; generate_context
  // always adds one.
  const WindowConfig& main_window() const { return settings.windows.front(); }
};

// Builds the Context around the embedded-file table. Any fault here is fatal.
Context generate_context(AssetTable assets);

}  // namespace shell
