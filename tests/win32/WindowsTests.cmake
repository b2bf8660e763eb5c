# The Windows build's tests, run under Wine by tests/win32/run-tests.sh: the same unit tests
# as on Linux (GoogleTest built from Debian's source package) with the Windows file services'
# own cases, and a check that every shared header compiles after <windows.h>.

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

add_executable(ondrel_unit_tests ${ONDREL_UNIT_TESTS} win32/SettingsFilePlatformTest.cpp)
target_link_libraries(ondrel_unit_tests PRIVATE ondrel::settings ondrel::dsp ondrel::pipeline
                                                ondrel::shell ondrel::options_layout gtest_main)
target_include_directories(ondrel_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
ondrel_warnings(ondrel_unit_tests)

# Every shared header, compiled once with <windows.h> and <mmsystem.h> before it: the
# platform's macros must not break the shared code.
file(GLOB_RECURSE ONDREL_SHARED_HEADERS RELATIVE ${PROJECT_SOURCE_DIR}
     ${PROJECT_SOURCE_DIR}/settings/*.h ${PROJECT_SOURCE_DIR}/dsp/*.h
     ${PROJECT_SOURCE_DIR}/views/*.h ${PROJECT_SOURCE_DIR}/app/*.h
     ${PROJECT_SOURCE_DIR}/app/capture/*.h ${PROJECT_SOURCE_DIR}/options/*.h
     ${PROJECT_SOURCE_DIR}/language/*.h)
list(FILTER ONDREL_SHARED_HEADERS EXCLUDE REGEX "/(qt|posix|pulse|win32)/")
set(ONDREL_HEADER_CHECKS)
foreach(header ${ONDREL_SHARED_HEADERS})
    string(MAKE_C_IDENTIFIER ${header} name)
    set(source ${CMAKE_CURRENT_BINARY_DIR}/header-checks/${name}.cpp)
    file(CONFIGURE OUTPUT ${source} CONTENT
         "#include <windows.h>\n#include <mmsystem.h>\n#include \"${header}\"\n")
    list(APPEND ONDREL_HEADER_CHECKS ${source})
endforeach()
add_library(ondrel_header_checks OBJECT ${ONDREL_HEADER_CHECKS})
target_include_directories(ondrel_header_checks PRIVATE ${PROJECT_SOURCE_DIR})
ondrel_warnings(ondrel_header_checks)
add_dependencies(ondrel_unit_tests ondrel_header_checks)

# The packet capture on the real audio engine, run by tests/win32/wasapi-test.sh with a private
# PulseAudio server behind Wine.
add_executable(ondrel_wasapi_tests win32/WasapiCaptureTest.cpp)
target_link_libraries(ondrel_wasapi_tests PRIVATE ondrel::capture_winmm ondrel::dsp gtest_main)
target_include_directories(ondrel_wasapi_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
ondrel_warnings(ondrel_wasapi_tests)

# Reads the program's system menu and message box from outside, for the Wine desktop test.
add_executable(ondrel_window_texts win32/WindowTexts.cpp)
target_link_libraries(ondrel_window_texts PRIVATE user32)
ondrel_warnings(ondrel_window_texts)

# The options window following a change of DPI, run by the Wine desktop test (it needs a display).
add_executable(ondrel_options_dpi_tests win32/OptionsDpiTest.cpp)
target_link_libraries(ondrel_options_dpi_tests PRIVATE ondrel::options gtest_main)
ondrel_warnings(ondrel_options_dpi_tests)
