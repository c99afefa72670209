# Media inspection and the seven-preset converter, against the real ffmpeg and ffprobe.
vantle_add_test(engine_converter_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ConverterTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConverterMedia.h
    ${CMAKE_CURRENT_LIST_DIR}/ConverterMedia.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConversionMediaInfoTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConversionCommandTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConverterRunTest.cpp
  LINKS vantle_engine vantle_platform Qt6::Core)
