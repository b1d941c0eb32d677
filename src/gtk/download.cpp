// WebKit saves a download to a destination it is given and writes it first into the file
// "<destination>.wkdownload" (replaced with a backup "<destination>.wkdownload~" when it
// exists), then moves that onto the destination. Left to itself it picks the destination by
// the suggested name with overwriting off, and when that name is taken it fails and deletes
// the existing file. So the destination here is a file this program has just created,
// exclusively, under a name whose companions are free too, and WebKit may overwrite that file:
// it is the download's own. On failure WebKit removes the destination and its partial file;
// whatever it leaves of the reservation is removed only while it is still the empty file made
// here.

#include "gtk/download.h"

#include <array>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "gtk/glib_ptr.h"
#include "webview/download_destination.h"

namespace shell::gtk {
namespace {

constexpr std::array<std::string_view, 2> kCompanionSuffixes = {".wkdownload", ".wkdownload~"};

struct DownloadState {
  std::optional<ReservedFile> reserved;
};

void free_state(gpointer data) noexcept {
  delete static_cast<DownloadState*>(data);
}

DownloadState& state_of(WebKitDownload* download) {
  return *static_cast<DownloadState*>(g_object_get_data(G_OBJECT(download), "shell-download"));
}

Result<ReservedFile> reserve(const char* suggested) {
  const char* special = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  std::string folder = download_folder(
      special ? std::optional<std::string_view>(special) : std::nullopt, g_get_home_dir());
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return Error{"cannot create the download folder " + folder};
  return reserve_download_file(folder, suggested ? suggested : "", kCompanionSuffixes);
}

gboolean refuse(WebKitDownload* download, const std::string& reason) {
  std::fprintf(stderr, "download not saved: %s\n", reason.c_str());
  webkit_download_cancel(download);
  return TRUE;
}

gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested,
                               gpointer) noexcept {
  Result<ReservedFile> reserved = reserve(suggested);
  if (!reserved)
    return refuse(download, reserved.error());
  GTextPtr uri(g_filename_to_uri(reserved->path().c_str(), nullptr, nullptr));
  if (!uri) {
    reserved->release_if_unused();
    return refuse(download, "its file name cannot be written as a URI");
  }
  state_of(download).reserved = std::move(reserved).value();
  webkit_download_set_allow_overwrite(download, TRUE);
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_failed(WebKitDownload* download, GError*, gpointer) noexcept {
  if (const std::optional<ReservedFile>& reserved = state_of(download).reserved)
    reserved->release_if_unused();
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) noexcept {
  g_object_set_data_full(G_OBJECT(download), "shell-download", new DownloadState, free_state);
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void take_over_downloads(WebKitWebContext* context) {
  g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace shell::gtk
