# brontal_share_precompiled_headers(): called once every target exists.
# Parsing GoogleTest's, wx's and the standard library's headers is most of the
# compile time of a test file, a window's file and many others; each set is
# compiled once into a precompiled header that every target of its kind reuses.
# A reused header must be made with its users' flags (-O level, -fPIE or -fPIC,
# wx's flags), so each kind has an owner target with exactly those.
# CMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them (scripts/fuzz does, so
# CI also compiles the decoding libraries as they are).

set(BRONTAL_PCH_STD <algorithm> <chrono> <cstdint> <cstdio> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <thread> <vector>)
set(BRONTAL_PCH_WX <wx/wx.h> <wx/artprov.h> <wx/bookctrl.h> <wx/display.h> <wx/evtloop.h>
  <wx/html/htmlwin.h> <wx/hyperlink.h>)

# True when target compiles with the usage requirements of wanted (it links it, or
# a library that passes it on).
function(_brontal_uses target wanted out)
  get_target_property(queue ${target} LINK_LIBRARIES)
  set(seen)
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen OR NOT TARGET ${t})
      continue()
    endif()
    list(APPEND seen ${t})
    if(t STREQUAL wanted)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(libs ${t} INTERFACE_LINK_LIBRARIES)
    if(libs)
      list(APPEND queue ${libs})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# An object library whose one file compiles with the flags of the targets that reuse
# its header: executables' -fPIE (tests) or libraries' -fPIC.
function(_brontal_pch_owner owner pie)
  set(source ${CMAKE_BINARY_DIR}/pch/${owner}.cpp)
  # Written only when it changes, so a new configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${source} CONTENT "// Owner of a shared precompiled header.\n")
  add_library(${owner} OBJECT EXCLUDE_FROM_ALL ${source})
  if(pie)
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(${owner} PRIVATE ${CMAKE_CXX_COMPILE_OPTIONS_PIE})
  else()
    set_target_properties(${owner} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_precompile_headers(${owner} PRIVATE ${ARGN})
endfunction()

# wx's flags as brontal_common_ui passes them on (linking it would make a cycle).
function(_brontal_pch_wx_flags owner)
  target_include_directories(${owner} SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${owner} PRIVATE ${wxWidgets_DEFINITIONS})
  target_compile_options(${owner} PRIVATE ${wxWidgets_CXX_FLAGS})
endfunction()

function(brontal_share_precompiled_headers)
  if(CMAKE_DISABLE_PRECOMPILE_HEADERS)
    return()
  endif()
  # Libraries, optimised: the standard library's headers, and wx's for the windows.
  _brontal_pch_owner(brontal_pch_std FALSE ${BRONTAL_PCH_STD})
  if(TARGET brontal_common_ui)
    _brontal_pch_owner(brontal_pch_wx FALSE ${BRONTAL_PCH_STD} ${BRONTAL_PCH_WX})
    _brontal_pch_wx_flags(brontal_pch_wx)
  endif()
  set(folders ${CMAKE_SOURCE_DIR})
  while(folders)
    list(POP_FRONT folders folder)
    get_property(subfolders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
    list(APPEND folders ${subfolders})
    get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(t IN LISTS targets)
      get_target_property(type ${t} TYPE)
      # Object libraries share compiled code between libraries; the headers' own
      # owners are object libraries too, and keep their own.
      get_target_property(own ${t} PRECOMPILE_HEADERS)
      if(type STREQUAL "STATIC_LIBRARY" OR (type STREQUAL "OBJECT_LIBRARY" AND NOT own))
        _brontal_uses(${t} brontal_common_ui wx)
        if(t STREQUAL "brontal_common_ui" OR wx)
          target_precompile_headers(${t} REUSE_FROM brontal_pch_wx)
        else()
          target_precompile_headers(${t} REUSE_FROM brontal_pch_std)
        endif()
      endif()
    endforeach()
  endwhile()

  # Test programs: the test framework, wx for those that link the windows, and
  # GTK for the window tests, whose drivers reach the toolkit's widgets (gtk.h
  # alone was a fifth of such a file's compile time).
  # (A test of the toolkit without wx has flags of its own and is left as it is.)
  get_property(tests GLOBAL PROPERTY BRONTAL_TEST_TARGETS)
  foreach(t IN LISTS tests)
    _brontal_uses(${t} brontal_common_ui wx)
    _brontal_uses(${t} PkgConfig::GTK3 gtk)
    if(wx AND gtk)
      set(owner brontal_pch_gui_tests)
    elseif(wx)
      set(owner brontal_pch_wx_tests)
    elseif(gtk)
      continue()
    else()
      set(owner brontal_pch_tests)
    endif()
    if(NOT TARGET ${owner})
      if(wx AND gtk)
        _brontal_pch_owner(${owner} TRUE ${BRONTAL_PCH_STD} <gtest/gtest.h> ${BRONTAL_PCH_WX} <gtk/gtk.h>)
        _brontal_pch_wx_flags(${owner})
        target_link_libraries(${owner} PRIVATE PkgConfig::GTK3)
      elseif(wx)
        _brontal_pch_owner(${owner} TRUE ${BRONTAL_PCH_STD} <gtest/gtest.h> ${BRONTAL_PCH_WX})
        _brontal_pch_wx_flags(${owner})
      else()
        _brontal_pch_owner(${owner} TRUE ${BRONTAL_PCH_STD} <gtest/gtest.h>)
      endif()
      brontal_test_compile_settings(${owner})
    endif()
    target_precompile_headers(${t} REUSE_FROM ${owner})
  endforeach()
endfunction()
