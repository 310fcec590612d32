# The browser build (emscripten, the `web` preset through scripts/web.sh).
# The libraries the browser lacks were built by scripts/web.sh from Debian's
# source packages into EB_WEB_PREFIXES; the header-only ones are Debian's own
# headers in EB_WEB_HOST_HEADERS. Each gets the target name the desktop's
# find modules give it, so the CMakeLists below need no branches for them.
set(EB_WEB_PREFIXES "" CACHE STRING "library prefixes scripts/web.sh built, ;-separated")
set(EB_WEB_HOST_HEADERS "" CACHE PATH "Debian's header-only libraries, alone in a folder")
if(NOT EB_WEB_HOST_HEADERS OR NOT EB_WEB_PREFIXES)
  message(FATAL_ERROR "the browser build is configured by scripts/web.sh")
endif()

# Threads: the services block on their workers as on the desktop. Exceptions:
# bad content and bad files are reported through them.
add_compile_options(-pthread -fexceptions)
# Coroutines go by their earlier name in this toolchain (web-include/coroutine);
# EM_ASM's JavaScript names its arguments $0, $1.
# (After -Wpedantic, which would turn the second back on.)
list(APPEND EB_WARNINGS -Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension)
include_directories(BEFORE SYSTEM ${CMAKE_CURRENT_LIST_DIR}/web-include)
add_link_options(-pthread -fexceptions)

# eb_web_library(target header library...): an imported target from the prefixes.
function(eb_web_library target header)
  find_path(dir ${header} PATHS ${EB_WEB_PREFIXES} PATH_SUFFIXES include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
  if(NOT dir)
    message(FATAL_ERROR "${header} is in none of ${EB_WEB_PREFIXES}")
  endif()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(name ${ARGN})
    find_library(lib ${name} PATHS ${EB_WEB_PREFIXES} PATH_SUFFIXES lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH NO_CACHE)
    if(NOT lib)
      message(FATAL_ERROR "lib${name}.a is in none of ${EB_WEB_PREFIXES}")
    endif()
    list(APPEND libs ${lib})
    unset(lib)
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${dir}
                                             INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

eb_web_library(PkgConfig::BULLET bullet/btBulletDynamicsCommon.h BulletDynamics BulletCollision LinearMath)
get_target_property(bullet_include PkgConfig::BULLET INTERFACE_INCLUDE_DIRECTORIES)
set_target_properties(PkgConfig::BULLET PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${bullet_include}/bullet)
eb_web_library(ZLIB::ZLIB zlib.h z)
eb_web_library(pugixml::pugixml pugixml.hpp pugixml)
eb_web_library(SQLite::SQLite3 sqlite3.h sqlite3)
# The browser's random UUIDs are emscripten's own.
add_library(PkgConfig::UUID INTERFACE IMPORTED GLOBAL)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${EB_WEB_HOST_HEADERS})
