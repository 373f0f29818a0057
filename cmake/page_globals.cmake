# The page globals the native side calls by name are named once, in
# page-scripts/page-globals.json: embed.py writes the names into the page scripts, and this
# writes them into generated/page_globals.h for the C++ side.
set(ZORVANE_PAGE_GLOBALS_JSON "${CMAKE_SOURCE_DIR}/page-scripts/page-globals.json")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZORVANE_PAGE_GLOBALS_JSON}")
file(READ "${ZORVANE_PAGE_GLOBALS_JSON}" page_globals_document)
foreach(key IN ITEMS url_dialog toast transparent_title_bar)
  string(JSON name ERROR_VARIABLE error GET "${page_globals_document}" ${key})
  if(error OR NOT name MATCHES "^[A-Za-z_$][A-Za-z0-9_$]*$")
    message(FATAL_ERROR "page-globals.json: \"${key}\" must name a JavaScript identifier")
  endif()
  string(TOUPPER "${key}" upper)
  set(ZORVANE_PAGE_GLOBAL_${upper} "${name}")
endforeach()
set(ZORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${CMAKE_CURRENT_LIST_DIR}/page_globals.h.in" "${ZORVANE_GENERATED_DIR}/page_globals.h" @ONLY)
