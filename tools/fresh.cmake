# The freshness check of a recipe whose output is slow to make again. A stamp
# beside the committed output holds a hash of the recipe and its inputs and one
# of the output; while both hash the same, the output stands as it was made.
# Otherwise (a recipe change, a hand edit) the recipe renders again and the
# output must match it.
#   cmake -DROOT=SOURCE_DIR -DSTAMP=FILE -DRECIPE=NAME -DINPUTS="GLOB|GLOB..." -DOUTPUTS="GLOB|..."
#         [-DFILES="ABSOLUTE|..."] -DRENDER="COMMAND|ARG..." [-DDRAWN=DIR -DCOMMITTED=DIR -DPATTERN=GLOB]
#         [-DMODE=stamp] -P tools/fresh.cmake
# INPUTS are relative to ROOT; FILES are inputs outside the tree (a sound font).
# With DRAWN, the rendered files are compared with COMMITTED (tools/sprites/compare.cmake);
# without, RENDER is itself the check. MODE=stamp renders, checks and only then
# writes the stamp: run it after making the output again.
cmake_minimum_required(VERSION 3.22)
string(REPLACE "|" ";" render "${RENDER}")

# One hash of the files that match the globs (relative to ROOT) and the absolute paths.
function(hash_files globs absolute out)
  string(REPLACE "|" ";" globs "${globs}")
  string(REPLACE "|" ";" absolute "${absolute}")
  set(listing "")
  foreach(pattern IN LISTS globs)
    file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${pattern})
    list(APPEND listing ${found})
  endforeach()
  list(REMOVE_DUPLICATES listing)
  list(SORT listing)
  set(summary "")
  foreach(f IN LISTS listing)
    file(SHA256 ${ROOT}/${f} h)
    string(APPEND summary "${f} ${h}\n")
  endforeach()
  foreach(f IN LISTS absolute)
    if(EXISTS ${f})
      file(SHA256 ${f} h)
    else()
      set(h missing)
    endif()
    string(APPEND summary "${f} ${h}\n")
  endforeach()
  string(SHA256 hash "${summary}")
  set(${out} ${hash} PARENT_SCOPE)
endfunction()

hash_files("${INPUTS}" "${FILES}" inputs)
hash_files("${OUTPUTS}" "" outputs)
set(expected "{\"generatedBy\": \"${RECIPE}\", \"inputs\": \"${inputs}\", \"outputs\": \"${outputs}\"}\n")

if(NOT MODE STREQUAL "stamp" AND EXISTS ${STAMP})
  file(READ ${STAMP} committed)
  if(committed STREQUAL expected)
    message(STATUS "${RECIPE}: inputs and output unchanged since the output was made (${STAMP})")
    return()
  endif()
endif()

message(STATUS "${RECIPE}: inputs or output changed since the stamp; rendering again")
if(DRAWN)
  file(REMOVE_RECURSE ${DRAWN})
endif()
execute_process(COMMAND ${render} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${RECIPE}: the recipe failed (${failed})")
endif()
if(DRAWN)
  set(TOOL ${RECIPE})
  include(${CMAKE_CURRENT_LIST_DIR}/sprites/compare.cmake)
endif()
if(MODE STREQUAL "stamp")
  file(WRITE ${STAMP} "${expected}")
  message(STATUS "${RECIPE}: stamp written (${STAMP})")
else()
  # The output is fresh; only the stamp lags behind.
  message(STATUS "${RECIPE}: the output is what the recipe makes; to skip this render next time:\n"
                 "  cmake --build BUILD_DIR --target generated-stamps")
endif()
