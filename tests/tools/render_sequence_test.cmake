# trellan render --frames: a numbered PNG sequence that moves, named after
# --out, and the animation only when ffmpeg can be found. Run by CTest with
# -DTRELLAN, -DLAYOUT and -DWORK; it does not look inside the PNGs.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/empty-path")

function(render out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env "PATH=${WORK}/empty-path"
            "${TRELLAN}" render --layout "${LAYOUT}" --style "EQ Bars" --size 160x90
            --audio beat --bpm 150 --frames 3 --fps 10 --time 0.5 --out "${out}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE stdout ERROR_VARIABLE stderr)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "trellan render failed (${rc}): ${stdout}${stderr}")
  endif()
  set(stdout "${stdout}" PARENT_SCOPE)
endfunction()

# Without ffmpeg on the PATH: the frames, a plain word why there is no GIF.
render("${WORK}/eq.gif")
foreach(k 0000 0001 0002)
  if(NOT EXISTS "${WORK}/eq-${k}.png")
    message(FATAL_ERROR "missing eq-${k}.png; printed: ${stdout}")
  endif()
  file(SHA256 "${WORK}/eq-${k}.png" hash_${k})
endforeach()
if(EXISTS "${WORK}/eq-0003.png" OR EXISTS "${WORK}/eq.gif")
  message(FATAL_ERROR "wrote more than three frames, or a GIF without ffmpeg")
endif()
if(NOT stdout MATCHES "ffmpeg is not installed")
  message(FATAL_ERROR "no word about the missing ffmpeg: ${stdout}")
endif()
if(hash_0000 STREQUAL hash_0001 OR hash_0001 STREQUAL hash_0002)
  message(FATAL_ERROR "the frames do not move")
endif()

# The same run again gives the same frames: they land at exact times.
render("${WORK}/again.png")
file(SHA256 "${WORK}/again-0002.png" again)
if(NOT again STREQUAL hash_0002)
  message(FATAL_ERROR "a second run drew a different last frame")
endif()
