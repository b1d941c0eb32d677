#pragma once
// Whose a drag over the web view is, and which window events it raises.
//
// A drag that starts in the page, or one from outside that offers no list of file addresses,
// is the page's: the platform hands every signal of it to the web view, and the page sees
// its usual drag events. A drag from outside that offers such a list is held from the page
// while the list is read; when it names local files the drag is the shell's, reported only
// as the window events "shell://drag-enter", "shell://drag-over", "shell://drag-drop" and
// "shell://drag-leave" (nothing reaches the page and nothing navigates), otherwise it is
// handed to the page from its next motion on.
//
// Payloads: {"paths": [...], "position": {"x", "y"}} for enter, over and drop, and
// {"position": {"x", "y"}} for leave, with the last position of the drag.

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// Physical pixels in the window's client area.
struct DragPosition {
  int x = 0;
  int y = 0;
};

enum class DragSource {
  Page,                 // started inside the web view
  Outside,              // from another program, with no list of file addresses
  OutsideWithFileList,  // from another program, offering a list of file addresses
};

// Whose a drag is by where it comes from: one that started in this process started in the web
// view, whatever it offers; one from another program is told apart by its list of file
// addresses.
DragSource drag_source(bool started_in_this_process, bool offers_file_list);

// Identifies one drag; compared, never dereferenced.
using DragId = const void*;

class DragRouter {
 public:
  using Emit = std::function<void(std::string_view name, const nlohmann::json& payload)>;

  // What the platform does with a motion or a drop.
  enum class Route {
    Page,       // hand the signal to the web view
    ReadFiles,  // keep it from the web view, accept a copy for now and ask for the file list
    Hold,       // keep it from the web view and accept a copy for now; the list is on its way
    Take,       // keep it from the web view and accept a copy
  };
  // What the platform does with a leave.
  enum class Leave {
    Page,    // hand it to the web view
    Settle,  // keep it; call leave_settled() once the events already waiting are handled,
             // since a drop follows its leave at once
  };
  // What the platform does with dragged data that arrived.
  enum class Data {
    Page,        // not the file list the shell asked for: hand it to the web view
    Kept,        // the shell's; nothing more to do
    FinishDrop,  // the shell's, and the drop that waited for it is done: finish it as taken
    FailDrop,    // the list held no local file, and the drop that waited for it is refused
  };

  explicit DragRouter(Emit emit) : m_emit(std::move(emit)) {}

  Route motion(DragId drag, DragSource source, DragPosition at);
  Leave leave(DragId drag);
  void leave_settled();
  Route drop(DragId drag, DragSource source, DragPosition at);
  // Whether data for `drag` is the file list the shell asked for and has not had yet.
  bool reading_files(DragId drag) const;
  // The file list arrived: the local paths it names, in order.
  Data files_read(DragId drag, std::vector<std::string> paths);

 private:
  enum class Owner { None, Page, Reading, Shell };
  // What a drag event tells the page besides its name.
  enum class Fields { Position, PositionAndPaths };

  void start(DragId drag, DragSource source);
  // Follows `drag` from this signal on when it is a new one; true when its file list must be
  // read first.
  bool follow(DragId drag, DragSource source, DragPosition at);
  void send(std::string_view name, Fields fields);

  Emit m_emit;
  DragId m_drag = nullptr;
  Owner m_owner = Owner::None;
  // The drag whose file list was asked for and has not arrived; it may have ended meanwhile.
  DragId m_requested = nullptr;
  std::vector<std::string> m_paths;
  DragPosition m_position;
  bool m_entered = false;
  bool m_dropping = false;
  bool m_leave_pending = false;
};

}  // namespace shell
