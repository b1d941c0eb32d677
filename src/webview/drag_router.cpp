/*
 * Tracks one drag at a time through its motions, leave, drop and the arrival of its file list, and
 * decides for each signal whether the web view or the shell gets it. A signal with a new drag id
 * resets the state through follow and start. A drag from outside offering a file list is held as
 * Reading until files_read makes it the shell's or the page's. A drop that comes while reading is
 * remembered in m_dropping and finished by files_read. A leave only becomes pending, so that a
 * drop arriving right after it still counts.
 */
#include "webview/drag_router.h"

#include <utility>

namespace shell {

DragSource drag_source(bool started_in_this_process, bool offers_file_list) {
  if (started_in_this_process)
    return DragSource::Page;
  return offers_file_list ? DragSource::OutsideWithFileList : DragSource::Outside;
}

void DragRouter::start(DragId drag, DragSource source) {
  m_drag = drag;
  // Only a drag held for reading sets m_requested, so reading_files matches only drags whose list
  // was asked for; m_requested is left alone otherwise and can outlive its drag.
  m_owner = source == DragSource::OutsideWithFileList ? Owner::Reading : Owner::Page;
  if (m_owner == Owner::Reading)
    m_requested = drag;
  m_paths.clear();
  m_entered = false;
  m_dropping = false;
  m_leave_pending = false;
}

void DragRouter::send(std::string_view name, Fields fields) {
  nlohmann::json payload = {{"position", {{"x", m_position.x}, {"y", m_position.y}}}};
  if (fields == Fields::PositionAndPaths)
    payload["paths"] = m_paths;
  m_emit(name, payload);
}

bool DragRouter::follow(DragId drag, DragSource source, DragPosition at) {
  // Any new signal of the drag cancels a leave that has not settled yet.
  m_leave_pending = false;
  // After a shell drop or a settled leave the owner is None, so the same id starts afresh.
  if (drag == m_drag && m_owner != Owner::None)
    return false;
  start(drag, source);
  m_position = at;
  return m_owner == Owner::Reading;
}

DragRouter::Route DragRouter::motion(DragId drag, DragSource source, DragPosition at) {
  if (follow(drag, source, at))
    return Route::ReadFiles;
  switch (m_owner) {
    case Owner::Reading:
      m_position = at;
      return Route::Hold;
    case Owner::Shell:
      m_position = at;
      send(m_entered ? "shell://drag-over" : "shell://drag-enter", Fields::PositionAndPaths);
      m_entered = true;
      return Route::Take;
    case Owner::Page:
    case Owner::None:
      break;
  }
  return Route::Page;
}

DragRouter::Leave DragRouter::leave(DragId drag) {
  if (drag != m_drag || m_owner == Owner::Page || m_owner == Owner::None)
    return Leave::Page;
  m_leave_pending = true;
  return Leave::Settle;
}

void DragRouter::leave_settled() {
  // A motion or a drop since the leave has made it moot.
  if (!m_leave_pending || m_dropping)
    return;
  // A drag still reading never sent enter, so it gets no leave either.
  if (m_entered)
    send("shell://drag-leave", Fields::Position);
  m_drag = nullptr;
  m_owner = Owner::None;
  m_leave_pending = false;
}

DragRouter::Route DragRouter::drop(DragId drag, DragSource source, DragPosition at) {
  if (follow(drag, source, at)) {
    m_dropping = true;
    return Route::ReadFiles;
  }
  switch (m_owner) {
    case Owner::Reading:
      m_position = at;
      m_dropping = true;
      return Route::Hold;
    case Owner::Shell:
      m_position = at;
      if (!m_entered)
        send("shell://drag-enter", Fields::PositionAndPaths);
      send("shell://drag-drop", Fields::PositionAndPaths);
      m_drag = nullptr;
      m_owner = Owner::None;
      return Route::Take;
    case Owner::Page:
    case Owner::None:
      break;
  }
  return Route::Page;
}

bool DragRouter::reading_files(DragId drag) const {
  return drag != nullptr && drag == m_requested;
}

DragRouter::Data DragRouter::files_read(DragId drag, std::vector<std::string> paths) {
  if (!reading_files(drag))
    return Data::Page;
  m_requested = nullptr;
  // The list the shell asked for, for a drag that has ended since: nothing more to do.
  if (drag != m_drag || m_owner != Owner::Reading)
    return Data::Kept;
  if (paths.empty()) {
    // Links or other addresses, but no file: the page's drag from now on.
    m_owner = Owner::Page;
    if (!m_dropping)
      return Data::Kept;
    m_drag = nullptr;
    m_owner = Owner::None;
    return Data::FailDrop;
  }
  m_owner = Owner::Shell;
  m_paths = std::move(paths);
  send("shell://drag-enter", Fields::PositionAndPaths);
  m_entered = true;
  if (!m_dropping)
    return Data::Kept;
  // Enter always goes before drop, with the same paths and the drop position.
  send("shell://drag-drop", Fields::PositionAndPaths);
  m_drag = nullptr;
  m_owner = Owner::None;
  return Data::FinishDrop;
}

}  // namespace shell
