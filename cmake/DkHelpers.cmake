# Small helpers shared by every module's CMakeLists.
include(GoogleTest)
find_package(GTest REQUIRED)

set(DK_FIXTURES_DIR ${CMAKE_SOURCE_DIR}/dbe/tests/fixtures)

# dk_add_gtest(<name> SOURCES ... LIBS ...): one GoogleTest executable, its tests discovered
# when ctest runs (not at build time, so no display or data is needed to build).
function(dk_add_gtest name)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
    if(NOT T_LIBS MATCHES "GTest::gtest_main")
        # a module may bring its own main (Qt tests do)
    endif()
    target_compile_definitions(${name} PRIVATE
        DK_FIXTURES_DIR="${DK_FIXTURES_DIR}"
        DK_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
        DK_BIN_DIR="${CMAKE_RUNTIME_OUTPUT_DIRECTORY}")
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}" TIMEOUT 300)
endfunction()
