# ploxa_add_test(NAME name SOURCES ... LIBS ... [TIMEOUT s] [ENV ...])
# One GoogleTest executable per unit, registered with CTest. Every test runs with
# Qt's offscreen platform and a private runtime folder, so plain `ctest` works
# on a machine without a display.
include_guard(GLOBAL)

if(PLOXA_TESTS)
  find_package(GTest REQUIRED)
endif()

set(PLOXA_TEST_RUNTIME_DIR ${CMAKE_BINARY_DIR}/test-runtime)

# What every test runs with, so that no test depends on what the machine or the
# user's home happens to have:
# - a private runtime folder, and caches and settings of the build's own (the
#   GStreamer plugin registry, fontconfig's and Mesa's caches are made afresh in
#   a new build folder and never read from or written to the user's home);
# - no sound server, whether or not one runs: PulseAudio clients (Qt's device
#   list, GStreamer's sink) are sent to a socket that does not exist, and every
#   audio sink GStreamer may find is ranked out, so its automatic sink falls
#   back to its silent one, which still plays a clip in real time;
# - no session bus, whether or not one runs;
# - one locale on every machine, with UTF-8 for the X tools that type French
#   letters (xdotool refuses them in the plain C locale);
# - the multimedia backend's warnings about the above kept out of the logs.
set(PLOXA_TEST_ENVIRONMENT
  "LC_ALL=C.UTF-8"
  "XDG_RUNTIME_DIR=${PLOXA_TEST_RUNTIME_DIR}"
  "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-home/cache"
  "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-home/config"
  "PULSE_SERVER=unix:${PLOXA_TEST_RUNTIME_DIR}/no-sound-server"
  "GST_PLUGIN_FEATURE_RANK=pulsesink:NONE,pipewiresink:NONE,alsasink:NONE,oss4sink:NONE,osssink:NONE,openalsink:NONE,jackaudiosink:NONE"
  "DBUS_SESSION_BUS_ADDRESS=unix:path=${PLOXA_TEST_RUNTIME_DIR}/no-session-bus"
  "QT_LOGGING_RULES=qt.multimedia.*=false"
  "PLOXA_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  "PLOXA_TEST_DATA_DIR=${CMAKE_SOURCE_DIR}/tests/data")

# ploxa_test_environment(TEST [VAR=VALUE...]): the environment above, and more.
function(ploxa_test_environment test)
  set_property(TEST ${test} PROPERTY ENVIRONMENT ${PLOXA_TEST_ENVIRONMENT} ${ARGN})
endfunction()

function(ploxa_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENV" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  ploxa_test_environment(${T_NAME} QT_QPA_PLATFORM=offscreen ${T_ENV})
endfunction()

file(MAKE_DIRECTORY ${PLOXA_TEST_RUNTIME_DIR} ${CMAKE_BINARY_DIR}/test-home/cache ${CMAKE_BINARY_DIR}/test-home/config)
file(CHMOD ${PLOXA_TEST_RUNTIME_DIR} DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
