/*
 * Fills in the program's Context: fixed application settings with one window, packaging values,
 * package metadata whose version is parsed from the settings text, the default window icon, the
 * two global page scripts and the permission data.
 */
#include "context/context.h"

#include "base/fatal.h"
#include "context/permissions/permission_data.h"
#include "context/window_icon.h"
#include "scripts/opener_scripts.h"
#include "scripts/script_texts.h"

namespace shell {

Context generate_context(AssetTable assets) {
  AppSettings settings;
  settings.product_name = "tarnivo";
  settings.version = "0.1.0";
  settings.identifier = "com.velmor.tarnivo";

  // Starts from every WindowConfig default and overrides only the title and devtools.
  WindowConfig window;
  window.title = settings.product_name;
  window.devtools = false;
  settings.windows.push_back(std::move(window));

  settings.global_script_interface = true;
  settings.freeze_prototype = false;
  settings.frontend_dist = "../expo-dist";

  settings.packaging.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                              "icons/icon.icns", "icons/icon.ico"};
  settings.packaging.minimum_macos_version = "10.13";
  // In DiskImageLayout order: a 660 by 400 window, the app at (180, 170) and Applications at (480,
  // 170).
  settings.packaging.macos_disk_image = {660, 400, 180, 170, 480, 170};
  settings.packaging.minimum_ios_version = "14.0";
  settings.packaging.linux_rpm_release = "1";
  settings.packaging.minimum_android_sdk = 24;

  PackageMetadata package;
  package.name = settings.product_name;
  // The version text is parsed only here. A text that is not a valid version stops the program,
  // since generate_context has no way to report failure.
  Result<SemVer> version = parse_version(settings.version);
  if (!version)
    fail_fast(version.error());
  package.version = *version;
  package.authors = "you";
  package.description = "Tarnivo: automotive troubleshooting courses and shop on the desktop";
  package.build_package_name = "tarnivo";

  std::shared_ptr<permissions::PermissionData> permission_data =
      permissions::make_permission_data();

  // Settings, assets and package are moved in only after every read of them above. The API bundle
  // comes before the opener script.
  Context context{
      .settings = std::move(settings),
      .assets = std::move(assets),
      .default_window_icon = default_window_icon(),
      .package = std::move(package),
      .global_page_scripts = {std::string(scripts::global_api()),
                              std::string(opener::global_script())},
      .permissions = std::move(permission_data),
  };
  return context;
}

}  // namespace shell
