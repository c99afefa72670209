# Media records, byte texts, errors, cancellation tokens and tool lookup.
vantle_add_test(engine_records_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RecordsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolLookupTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControlTokensTests.cpp
  LINKS vantle_engine)
