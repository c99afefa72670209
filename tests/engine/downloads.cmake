# Download job records, progress lines, captions text (pure) and the real download and caption runs.
vantle_add_test(engine_download_records_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DownloadJobTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProgressLinesTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PlainTranscriptTest.cpp
  LINKS vantle_engine)
vantle_add_test(engine_download_runner_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DownloadRunnerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CaptionRunTest.cpp
  LINKS vantle_engine)
