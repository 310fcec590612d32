# Plays one level's winning replay through the game and fails unless the
# level is completed with its next level stored as the current one.
#   cmake -DEXE=... -DREPLAY=... -DDESCRIPTION=... -DDATA=... -P replay_check.cmake
file(READ ${DESCRIPTION} description)
string(JSON next GET ${description} next)
file(REMOVE_RECURSE ${DATA})
execute_process(COMMAND ${EXE} --replay ${REPLAY} --data-dir ${DATA} --dump-prefs
                OUTPUT_VARIABLE out ERROR_VARIABLE log RESULT_VARIABLE code)
file(REMOVE_RECURSE ${DATA})
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${REPLAY}: the game exited with ${code}\n${log}")
endif()
if(NOT log MATCHES "The Level is Completed")
  message(FATAL_ERROR "${REPLAY}: the level was not completed\n${log}")
endif()
if(log MATCHES "The Game is Over")
  message(FATAL_ERROR "${REPLAY}: the ball was lost on the way\n${log}")
endif()
if(NOT out MATCHES "CurrentLevel \\(string\\) = ${next}\n")
  message(FATAL_ERROR "${REPLAY}: \"CurrentLevel\" is not \"${next}\"\n${out}")
endif()
