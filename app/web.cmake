# The browser page: emberball.js, .wasm and .worker.js; the content is packed
# apart (scripts/web/pack-content.py), so that later worlds download later.
add_executable(emberball web_main.cpp)
target_compile_definitions(emberball PRIVATE EB_VERSION="${PROJECT_VERSION}")
eb_target(emberball)
target_link_libraries(emberball PRIVATE eb_app eb_game ${EB_GAME_BACKEND})
set_target_properties(emberball PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
set(EB_WEB_PRE ${CMAKE_CURRENT_SOURCE_DIR}/web_pre.js)
target_link_options(emberball PRIVATE
  -sENVIRONMENT=web,worker
  # Growth is rare (the heap starts at 128 MiB): the slower JavaScript access it costs is fine.
  -Wno-pthreads-mem-growth
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  # Workers are started with the page: starting one later would wait for the event loop.
  -sPTHREAD_POOL_SIZE=8
  -sINITIAL_MEMORY=134217728 -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=1073741824
  -sFORCE_FILESYSTEM=1 -lidbfs.js
  -sEXPORTED_RUNTIME_METHODS=FS,IDBFS,UTF8ToString,ccall,cwrap
  "SHELL:--pre-js ${EB_WEB_PRE}")
set_property(TARGET emberball APPEND PROPERTY LINK_DEPENDS ${EB_WEB_PRE})
