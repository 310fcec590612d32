# Detached debug symbols, as dh_strip makes them. Run at install time with
#   EB_BUILT     the program or module as built (with -g),
#   EB_INSTALLED its installed copy, which is stripped of debug sections and
#                compiler notes and linked to its symbols (--add-gnu-debuglink); or
#   EB_DEBUG_DIR the installed lib/debug, which gets the symbols under the
#                build-id: .build-id/XX/REST.debug, where gdb looks for them.
# Both sides extract the symbols from EB_BUILT the same way, so the link's
# checksum matches the file in the debug package.
find_program(EB_OBJCOPY objcopy REQUIRED)
find_program(EB_READELF readelf REQUIRED)

execute_process(COMMAND ${EB_READELF} -n "${EB_BUILT}" OUTPUT_VARIABLE notes COMMAND_ERROR_IS_FATAL ANY)
if(NOT notes MATCHES "Build ID: ([0-9a-f][0-9a-f])([0-9a-f]+)")
  message(FATAL_ERROR "${EB_BUILT} has no build-id to file its debug symbols under")
endif()
set(name "${CMAKE_MATCH_2}.debug")

function(eb_extract_symbols out)
  get_filename_component(dir "${out}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  execute_process(COMMAND ${EB_OBJCOPY} --only-keep-debug --compress-debug-sections "${EB_BUILT}" "${out}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${out}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

if(EB_DEBUG_DIR)
  eb_extract_symbols("${EB_DEBUG_DIR}/.build-id/${CMAKE_MATCH_1}/${name}")
else()
  set(symbols "${EB_INSTALLED}-symbols/${name}")
  eb_extract_symbols("${symbols}")
  execute_process(COMMAND ${EB_OBJCOPY} --strip-debug --strip-unneeded --remove-section=.comment
                          "--add-gnu-debuglink=${symbols}" "${EB_INSTALLED}" COMMAND_ERROR_IS_FATAL ANY)
  get_filename_component(scratch_dir "${symbols}" DIRECTORY)
  file(REMOVE_RECURSE "${scratch_dir}")
endif()
