# Link analysis and format scoring: pure tables and runs of the real yt-dlp on the loopback server.
vantle_add_test(engine_analysis_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FormatScoringTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/YouTubeErrorsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinkAnalysisTests.cpp
  LINKS vantle_engine)
target_compile_definitions(engine_analysis_tests PRIVATE ENGINE_TEST_DATA="${CMAKE_CURRENT_LIST_DIR}/data")
