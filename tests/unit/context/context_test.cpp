/*
 * Checks that generate_context, called with empty input, yields the program's fixed settings,
 * package data, a single main window and a default window icon. The tests pin the generated
 * values, so any change to the app's configuration must change these expectations too.
 */
#include "context/context.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(context_test, carries_the_programs_settings) {
  Context context = generate_context({});
  const AppSettings& settings = context.settings;
  EXPECT_EQ(settings.product_name, "tarnivo");
  EXPECT_EQ(settings.version, "0.1.0");
  EXPECT_EQ(settings.identifier, "com.velmor.tarnivo");
  EXPECT_FALSE(settings.content_security_policy);
  EXPECT_TRUE(settings.extra_response_headers.empty());
  EXPECT_TRUE(settings.global_script_interface);
  EXPECT_FALSE(settings.freeze_prototype);
  EXPECT_TRUE(settings.plugin_settings.empty());
  EXPECT_EQ(
      settings.packaging.icons,
      (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                                "icons/icon.icns", "icons/icon.ico"}));
  EXPECT_EQ(settings.packaging.minimum_android_sdk, 24u);
  // The package version is split into its three numbers, with both text parts empty.
  EXPECT_EQ(context.package.version, (SemVer{0, 1, 0, "", ""}));
  EXPECT_EQ(context.package.authors, "you");
}

// Only the title and devtools may differ from a default WindowConfig: devtools is an explicit
// false, while the default leaves it unset.
TEST(context_test, the_one_window_departs_from_the_defaults_in_title_and_devtools_only) {
  Context context = generate_context({});
  ASSERT_EQ(context.settings.windows.size(), 1u);
  const WindowConfig& window = context.main_window();
  WindowConfig defaults;
  EXPECT_EQ(window.title, "tarnivo");
  EXPECT_EQ(window.devtools, std::optional<bool>(false));
  EXPECT_FALSE(defaults.devtools.has_value());

  // The copy overwrites the two allowed differences with default values before the remaining
  // options are checked one by one.
  WindowConfig normalised = window;
  normalised.title = defaults.title;
  normalised.devtools = defaults.devtools;
  // Compare the options that shape the window; a mismatch names the option.
  EXPECT_EQ(normalised.label, "main");
  EXPECT_EQ(normalised.url, "index.html");
  EXPECT_EQ(normalised.width, 800);
  EXPECT_EQ(normalised.height, 600);
  EXPECT_TRUE(normalised.resizable && normalised.decorations && normalised.focus &&
              normalised.visible);
  EXPECT_FALSE(normalised.center || normalised.maximized || normalised.fullscreen ||
               normalised.use_https_scheme || normalised.zoom_hotkeys_enabled ||
               normalised.incognito);
  EXPECT_TRUE(normalised.drag_drop_enabled);
  // data_directory, proxy_url and user_agent are all tested as unset by this one expectation.
  EXPECT_FALSE(normalised.data_directory || normalised.proxy_url || normalised.user_agent);
}

// A 32 by 32 RGBA image takes 32 × 32 × 4 = 4096 bytes.
TEST(context_test, the_window_icon_is_32_by_32_and_opaque) {
  Context context = generate_context({});
  const RgbaImage& icon = context.default_window_icon;
  EXPECT_EQ(icon.width, 32u);
  EXPECT_EQ(icon.height, 32u);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // Starting at index 3 and stepping by 4 visits the alpha byte of each pixel; index 7, for
  // example, is the alpha of pixel 1.
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4)
    ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
}

}  // namespace
}  // namespace shell
