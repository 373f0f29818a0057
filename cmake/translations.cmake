# The translation catalogues: each language of po/LINGUAS compiled with msgfmt into
# <build>/locale/<language>/LC_MESSAGES/<domain>.mo, where a program run from the build folder
# finds them (core/translations.h); install.cmake installs the same tree.
set(ZORVANE_TEXT_DOMAIN zorvane)
add_compile_definitions(GETTEXT_PACKAGE="${ZORVANE_TEXT_DOMAIN}")
find_program(MSGFMT_EXECUTABLE msgfmt REQUIRED)

set(ZORVANE_LOCALE_DIR "${CMAKE_BINARY_DIR}/locale")
file(STRINGS "${CMAKE_SOURCE_DIR}/po/LINGUAS" linguas_lines REGEX "^[^#]")
string(REGEX REPLACE "[ \t]+" ";" languages "${linguas_lines}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/po/LINGUAS")
set(catalogues)
foreach(language IN LISTS languages)
  set(mo "${ZORVANE_LOCALE_DIR}/${language}/LC_MESSAGES/${ZORVANE_TEXT_DOMAIN}.mo")
  add_custom_command(
    OUTPUT "${mo}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${ZORVANE_LOCALE_DIR}/${language}/LC_MESSAGES"
    COMMAND "${MSGFMT_EXECUTABLE}" --check -o "${mo}" "${CMAKE_SOURCE_DIR}/po/${language}.po"
    DEPENDS "${CMAKE_SOURCE_DIR}/po/${language}.po"
    COMMENT "Compiling the ${language} translations"
    VERBATIM)
  list(APPEND catalogues "${mo}")
endforeach()
add_custom_target(zorvane-translations ALL DEPENDS ${catalogues})
