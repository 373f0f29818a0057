# What crosses between the page scripts and native code (the page globals native code calls,
# the script bridge's object, facilities and commands) is defined once, in
# page-scripts/contract.json: page_contract.py writes generated/page_globals.h and
# generated/bridge_names.h for the C++ side, and embed.py hands the same document to the
# page scripts.
set(ZORVANE_PAGE_CONTRACT_JSON "${CMAKE_SOURCE_DIR}/page-scripts/contract.json")
set(page_contract_script "${CMAKE_CURRENT_LIST_DIR}/page_contract.py")
set(ZORVANE_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${ZORVANE_PAGE_CONTRACT_JSON}" "${page_contract_script}")
execute_process(
  COMMAND "${Python3_EXECUTABLE}" "${page_contract_script}" "${ZORVANE_PAGE_CONTRACT_JSON}" "${ZORVANE_GENERATED_DIR}"
  RESULT_VARIABLE page_contract_result)
if(NOT page_contract_result EQUAL 0)
  message(FATAL_ERROR "Cannot write the page contract's names from ${ZORVANE_PAGE_CONTRACT_JSON}")
endif()
