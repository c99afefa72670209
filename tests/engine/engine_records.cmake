# Media records, byte texts, errors, ffmpeg's failure lines, cancellation tokens and tool lookup.
vantle_add_test(engine_records_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/RecordsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolLookupTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ControlTokensTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FFmpegFailureTextTest.cpp
  LINKS vantle_engine)
