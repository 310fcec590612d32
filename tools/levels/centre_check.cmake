# eb-tune --centre leaves its input as it is: it writes where --output says,
# over the input only with --in-place, and refuses to guess.
#   cmake -DTUNE=... -DREPLAY=... -DWORK=... -P centre_check.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
configure_file(${REPLAY} ${WORK}/in.replay COPYONLY)
execute_process(COMMAND ${TUNE} --centre ${WORK}/in.replay --data-dir ${WORK}/data
                ERROR_VARIABLE log RESULT_VARIABLE code)
if(NOT code EQUAL 2 OR NOT log MATCHES "--output FILE or --in-place")
  message(FATAL_ERROR "--centre without --output or --in-place: exit ${code}\n${log}")
endif()
execute_process(COMMAND ${TUNE} --centre ${WORK}/in.replay --output ${WORK}/out.replay --data-dir ${WORK}/data
                ERROR_VARIABLE log RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "--centre --output: exit ${code}\n${log}")
endif()
file(READ ${REPLAY} original)
file(READ ${WORK}/in.replay input)
if(NOT input STREQUAL original)
  message(FATAL_ERROR "--centre --output changed its input")
endif()
file(READ ${WORK}/out.replay centred)
if(NOT centred MATCHES "^emberball-replay [0-9]+\n" OR NOT centred MATCHES "\nend\n$")
  message(FATAL_ERROR "--centre wrote no replay:\n${centred}")
endif()
execute_process(COMMAND ${TUNE} --centre ${WORK}/in.replay --in-place --data-dir ${WORK}/data
                ERROR_VARIABLE log RESULT_VARIABLE code)
file(READ ${WORK}/in.replay input)
if(NOT code EQUAL 0 OR NOT input STREQUAL centred)
  message(FATAL_ERROR "--centre --in-place: exit ${code}, input not the centred replay\n${log}")
endif()
file(REMOVE_RECURSE ${WORK})
