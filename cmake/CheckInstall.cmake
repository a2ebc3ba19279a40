# Installs the build into a fresh prefix and checks what lands there: the
# programs and libraries, their run paths, the desktop entry and the icons;
# then converts a short tone with the installed driver, which must find its
# libraries in the prefix and ffmpeg on PATH.
# Arguments: BUILD (the build folder), LIBDIR (relative library folder),
# FFMPEG (the system's ffmpeg), WITH_APP (1 when the application is built).
set(prefix ${BUILD}/install-check/prefix)
set(work ${BUILD}/install-check/work)
file(REMOVE_RECURSE ${BUILD}/install-check)
file(MAKE_DIRECTORY ${work}/home ${work}/config ${work}/data ${work}/cache ${work}/runtime ${work}/out)
file(CHMOD ${work}/runtime PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(fail message)
  message(FATAL_ERROR "${message}")
endfunction()

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("cmake --install failed:\n${out}")
endif()

set(programs velmo-batch)
set(libraries velmo_core)
if(WITH_APP)
  list(APPEND programs velmo)
  list(APPEND libraries velmo_app)
endif()
if(EXISTS ${BUILD}/lib/libvelmo_preview.so)
  list(APPEND libraries velmo_preview)
endif()
set(expected
  share/applications/org.velmo.VelmoConverter.desktop
  share/mime/packages/org.velmo.VelmoConverter.xml
  share/icons/hicolor/scalable/apps/org.velmo.VelmoConverter.svg
  share/icons/hicolor/48x48/apps/org.velmo.VelmoConverter.png
  share/icons/hicolor/128x128/apps/org.velmo.VelmoConverter.png
  share/icons/hicolor/256x256/apps/org.velmo.VelmoConverter.png)
foreach(p IN LISTS programs)
  list(APPEND expected bin/${p})
endforeach()
foreach(l IN LISTS libraries)
  list(APPEND expected ${LIBDIR}/lib${l}.so)
endforeach()
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    fail("not installed: ${f}")
  endif()
endforeach()

# Nothing but the programs goes into bin: no test programs, no ffmpeg link.
file(GLOB installed_programs RELATIVE ${prefix}/bin ${prefix}/bin/*)
list(SORT installed_programs)
list(SORT programs)
if(NOT installed_programs STREQUAL programs)
  fail("bin holds \"${installed_programs}\", expected \"${programs}\"")
endif()

# Every binary resolves the project's libraries inside the prefix, and none
# keeps a run path into the build folder.
foreach(f IN LISTS expected)
  if(NOT f MATCHES "^(bin/|${LIBDIR}/)")
    continue()
  endif()
  execute_process(COMMAND ldd ${prefix}/${f} OUTPUT_VARIABLE deps RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR deps MATCHES "not found")
    fail("${f} misses libraries:\n${deps}")
  endif()
  string(REGEX MATCHALL "libvelmo_[a-z]+\\.so => [^ ]+" velmo_deps "${deps}")
  foreach(d IN LISTS velmo_deps)
    string(REGEX REPLACE ".*=> " "" resolved "${d}")
    get_filename_component(resolved "${resolved}" REALPATH)
    get_filename_component(resolved_dir "${resolved}" DIRECTORY)
    if(NOT resolved_dir STREQUAL "${prefix}/${LIBDIR}")
      fail("${f} loads a project library from outside the prefix: ${d}")
    endif()
  endforeach()
  execute_process(COMMAND readelf -d ${prefix}/${f} OUTPUT_VARIABLE dynamic)
  string(FIND "${dynamic}" "${BUILD}" at)
  if(NOT at EQUAL -1)
    fail("${f} keeps a run path into the build folder:\n${dynamic}")
  endif()
endforeach()

# The installed driver converts, with ffmpeg found on PATH (there is none beside it).
execute_process(COMMAND ${FFMPEG} -v error -y -f lavfi -i sine=frequency=440:duration=1 ${work}/tone.wav
  RESULT_VARIABLE rc ERROR_VARIABLE out)
if(NOT rc EQUAL 0)
  fail("ffmpeg could not make the test tone:\n${out}")
endif()
get_filename_component(ffmpeg_dir ${FFMPEG} DIRECTORY)
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
    PATH=${ffmpeg_dir}:/usr/bin:/bin HOME=${work}/home XDG_CONFIG_HOME=${work}/config
    XDG_DATA_HOME=${work}/data XDG_CACHE_HOME=${work}/cache XDG_RUNTIME_DIR=${work}/runtime
    QT_QPA_PLATFORM=offscreen
    ${prefix}/bin/velmo-batch --jobs 1 --out ${work}/out ${work}/tone.wav
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(GLOB converted ${work}/out/*)
if(NOT rc EQUAL 0 OR NOT converted)
  fail("the installed velmo-batch did not convert (exit ${rc}):\n${out}")
endif()

file(REMOVE_RECURSE ${BUILD}/install-check)
