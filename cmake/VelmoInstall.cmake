# What `cmake --install` puts where: the programs, the libraries they share,
# the desktop entry, the icon and the MIME type for raw DSD files. ffmpeg is
# not installed: an installed program runs the ffmpeg found on PATH.
set(velmo_programs velmo-batch)
if(TARGET velmo)
  list(PREPEND velmo_programs velmo)
endif()
install(TARGETS ${velmo_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(lib velmo_core velmo_preview velmo_app)
  if(TARGET ${lib})
    install(TARGETS ${lib} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
  endif()
endforeach()

set(velmo_app_resources ${PROJECT_SOURCE_DIR}/resources/app)
install(FILES ${velmo_app_resources}/org.velmo.VelmoConverter.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${velmo_app_resources}/org.velmo.VelmoConverter.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${velmo_app_resources}/icons/org.velmo.VelmoConverter.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${velmo_app_resources}/icons/icon-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME org.velmo.VelmoConverter.png)
endforeach()

# A direct installation refreshes the MIME and desktop caches of its prefix so
# that file managers offer the application at once; a staged one (DESTDIR)
# leaves that to the package's own triggers.
install(CODE "
  if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
    find_program(velmo_update_mime update-mime-database)
    find_program(velmo_update_desktop update-desktop-database)
    if(velmo_update_mime)
      execute_process(COMMAND \${velmo_update_mime} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/mime\")
    endif()
    if(velmo_update_desktop)
      execute_process(COMMAND \${velmo_update_desktop} \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/applications\")
    endif()
  endif()")
