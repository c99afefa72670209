# YouTube sign-in: session arguments, browser folders, connection status, the sign-in fallback.
vantle_add_test(engine_session_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/SessionContextTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionStatusTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SessionFallbackTests.cpp
  LINKS vantle_engine)
