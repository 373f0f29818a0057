# Installing the app built from ZORVANE_SETTINGS_DIR like any desktop app, and its Debian
# package. Every installed name is the application id (cmake/app_files.py), so apps for
# different sites install side by side:
#   bin/<id>                                       the program
#   lib/<id>/webext/zorvane-webext.so              its web process extension
#   share/applications/<id>.desktop                the desktop entry
#   share/icons/hicolor/<N>x<N>/apps/<id>.png      the icon, 16 to 512 pixels
#   share/metainfo/<id>.metainfo.xml               the AppStream metadata
#   share/<id>/locale/<language>/LC_MESSAGES/zorvane.mo   the translations (each app its own
#                                                  copy: the text domain is the same for all)
set(ZORVANE_APP_FILES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/app_files.py")
set(app_dir "${CMAKE_BINARY_DIR}/app")
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${ZORVANE_APP_FILES_SCRIPT}" configure "${ZORVANE_SETTINGS_DIR}" "${app_dir}"
  RESULT_VARIABLE app_files_result ERROR_VARIABLE app_files_error)
if(NOT app_files_result EQUAL 0)
  message(FATAL_ERROR "Cannot read the settings folder ${ZORVANE_SETTINGS_DIR}: ${app_files_error}")
endif()
include("${app_dir}/app-names.cmake")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${ZORVANE_APP_FILES_SCRIPT}" "${ZORVANE_SETTINGS_DIR}/shell.json" "${ZORVANE_SETTINGS_DIR}/kova.json")

pkg_check_modules(GDK_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)
add_executable(zorvane-scale-icon "${CMAKE_SOURCE_DIR}/cmake/scale_icon.cpp")
target_link_libraries(zorvane-scale-icon PRIVATE PkgConfig::GDK_PIXBUF)

set(icon_sizes 16 24 32 48 64 128 256 512)
set(icon_files)
foreach(size IN LISTS icon_sizes)
  list(APPEND icon_files "${app_dir}/icons/${size}.png")
endforeach()
add_custom_command(
  OUTPUT ${icon_files}
  COMMAND "${CMAKE_COMMAND}" -E make_directory "${app_dir}/icons"
  COMMAND zorvane-scale-icon "${ZORVANE_APP_ICON}" "${app_dir}/icons" ${icon_sizes}
  DEPENDS zorvane-scale-icon "${ZORVANE_APP_ICON}"
  COMMENT "Scaling the application icon"
  VERBATIM)
add_custom_target(zorvane-icons ALL DEPENDS ${icon_files})

install(PROGRAMS "$<TARGET_FILE:zorvane>" DESTINATION bin RENAME "${ZORVANE_APP_ID}")
if(TARGET zorvane-webext)
  install(TARGETS zorvane-webext LIBRARY DESTINATION "lib/${ZORVANE_APP_ID}/webext")
endif()
foreach(size IN LISTS icon_sizes)
  install(FILES "${app_dir}/icons/${size}.png" DESTINATION "share/icons/hicolor/${size}x${size}/apps"
          RENAME "${ZORVANE_APP_ID}.png")
endforeach()
install(FILES "${app_dir}/${ZORVANE_APP_ID}.metainfo.xml" DESTINATION share/metainfo)
install(DIRECTORY "${ZORVANE_LOCALE_DIR}/" DESTINATION "share/${ZORVANE_APP_ID}/locale")
# The desktop entry's Exec line names the installed program, so it is written at install time,
# when the prefix is known (cmake --install --prefix may change it).
install(CODE "
  set(entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/${ZORVANE_APP_ID}.desktop\")
  message(STATUS \"Installing: \${entry}\")
  execute_process(COMMAND \"${Python3_EXECUTABLE}\" \"${ZORVANE_APP_FILES_SCRIPT}\" desktop
    \"${app_dir}/desktop-entry.json\" \"\${CMAKE_INSTALL_PREFIX}/bin/${ZORVANE_APP_ID}\" \"\${entry}\"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR \"Cannot write \${entry}\")
  endif()
")

# The Debian package: `cpack -G DEB` in the build folder (scripts/package does it all).
set(ZORVANE_PACKAGE_MAINTAINER "Zorvane packager <root@localhost>" CACHE STRING
    "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME "${ZORVANE_APP_PACKAGE}")
set(CPACK_PACKAGE_VERSION "${ZORVANE_APP_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${ZORVANE_APP_SUMMARY}")
set(CPACK_PACKAGE_DESCRIPTION "${ZORVANE_APP_DESCRIPTION}")
set(CPACK_PACKAGE_CONTACT "${ZORVANE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION web)
# The libraries' packages are added to this from the shared libraries the files use; spell
# checking needs a dictionary, and the engine's sandbox the programs it runs page processes
# under, which no library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "hunspell-en-us | hunspell-dictionary, bubblewrap, xdg-dbus-proxy")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(ZORVANE_APP_HOMEPAGE)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZORVANE_APP_HOMEPAGE}")
endif()
# The prefix is /usr in the package; installed through DESTDIR so the desktop entry's Exec
# line names /usr/bin rather than CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE deb_architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE dpkg_result)
if(dpkg_result EQUAL 0)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "${deb_architecture}")
  set(CPACK_OUTPUT_FILE_PREFIX "${CMAKE_BINARY_DIR}/packages")
  set(CPACK_DEBIAN_FILE_NAME "${ZORVANE_APP_PACKAGE}_${ZORVANE_APP_VERSION}_${deb_architecture}.deb")
  file(WRITE "${CMAKE_BINARY_DIR}/package-file.txt" "${CPACK_OUTPUT_FILE_PREFIX}/${CPACK_DEBIAN_FILE_NAME}\n")
endif()
include(CPack)
