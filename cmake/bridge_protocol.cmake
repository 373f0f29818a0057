# The script bridge's protocol (the page-side object's name, its facilities, the commands and
# their argument fields) is defined once, in page-scripts/bridge-protocol.json:
# bridge_protocol.py writes generated/bridge_names.h for the web process extension and the
# view, and embed.py hands the same document to the page scripts.
set(ZORVANE_BRIDGE_PROTOCOL_JSON "${CMAKE_SOURCE_DIR}/page-scripts/bridge-protocol.json")
set(bridge_protocol_script "${CMAKE_CURRENT_LIST_DIR}/bridge_protocol.py")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${ZORVANE_BRIDGE_PROTOCOL_JSON}" "${bridge_protocol_script}")
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${bridge_protocol_script}" "${ZORVANE_BRIDGE_PROTOCOL_JSON}"
          "${ZORVANE_GENERATED_DIR}/bridge_names.h"
  RESULT_VARIABLE bridge_protocol_result)
if(NOT bridge_protocol_result EQUAL 0)
  message(FATAL_ERROR "Cannot write the bridge's names from ${ZORVANE_BRIDGE_PROTOCOL_JSON}")
endif()
