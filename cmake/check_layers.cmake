cmake_minimum_required(VERSION 3.25)

# Checks that the folders under src/ stay layers: run as `cmake -DSOURCE_DIR=<repo> -P
# check_layers.cmake`; it prints every include that breaks a rule and fails if there is one.
#
# The layers, from the bottom. A file includes headers of its own folder and of the folders
# before it, never of a folder after it. Within the portable core the order is the one its
# headers need: the web view's requests use the settings, the bridge answers through the web
# view, and the opener is one of the bridge's plugins.
set(_layers base scripts context webview bridge opener gtk lib)
# Folders whose files never include a GTK, WebKit, GLib, GIO or GObject header.
set(_portable base scripts context webview bridge opener)
# Headers of those libraries, as the include line names them.
set(_platform_header "^(gtk|gdk|gdk-pixbuf|webkit|webkit2|JavaScriptCore|jsc|glib|glib-object|gio|gobject|gmodule|libsoup|pango|cairo|atk)[/.-]")
# Files of a portable folder that may still include one platform header, and which. Each entry
# is "<file under src>|<header>"; an entry whose include is gone fails too, so the list shrinks.
set(_allowed_platform_includes "")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "give -DSOURCE_DIR=<source folder>")
endif()
set(_src ${SOURCE_DIR}/src)
file(GLOB_RECURSE _files RELATIVE ${_src} ${_src}/*.h ${_src}/*.cpp)
list(SORT _files)

set(_faults "")
set(_used_allowances "")
foreach(_file IN LISTS _files)
  # main.cpp sits above every layer.
  if(_file STREQUAL "main.cpp")
    list(LENGTH _layers _rank)
    set(_folder main)
  else()
    string(REGEX REPLACE "/.*" "" _folder "${_file}")
    list(FIND _layers "${_folder}" _rank)
    if(_rank EQUAL -1)
      string(APPEND _faults "src/${_file}: folder '${_folder}' is not in the list of layers\n")
      continue()
    endif()
  endif()
  list(FIND _portable "${_folder}" _portable_index)

  file(STRINGS ${_src}/${_file} _lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(_line IN LISTS _lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]*)[>\"].*" "\\1" _header "${_line}")
    if(_line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"")
      # A project header is named by its folder under src/, as in "bridge/bridge.h".
      if(NOT _header MATCHES "/")
        string(APPEND _faults "src/${_file}: \"${_header}\" does not name its folder\n")
        continue()
      endif()
      string(REGEX REPLACE "/.*" "" _included_folder "${_header}")
      list(FIND _layers "${_included_folder}" _included_rank)
      if(_included_rank EQUAL -1)
        string(APPEND _faults "src/${_file}: \"${_header}\" is not in a layer folder\n")
      elseif(_included_rank GREATER _rank)
        string(APPEND _faults
               "src/${_file}: ${_folder} includes \"${_header}\" of the higher layer ${_included_folder}\n")
      endif()
    elseif(NOT _portable_index EQUAL -1 AND _header MATCHES "${_platform_header}")
      if("${_file}|${_header}" IN_LIST _allowed_platform_includes)
        list(APPEND _used_allowances "${_file}|${_header}")
      else()
        string(APPEND _faults "src/${_file}: the portable folder ${_folder} includes <${_header}>\n")
      endif()
    endif()
  endforeach()
endforeach()

foreach(_allowance IN LISTS _allowed_platform_includes)
  if(NOT _allowance IN_LIST _used_allowances)
    string(APPEND _faults "allowed platform include '${_allowance}' is no longer used: remove it from the list\n")
  endif()
endforeach()

if(_faults)
  message(FATAL_ERROR "The folders under src/ are not layered as they should be:\n${_faults}")
endif()
