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

# dk_module(<prefix> <dir>): the usual module layout.
#   <dir>/src/*.cpp        -> static library <prefix>        (no Qt)
#   <dir>/tests/*.cpp      -> GoogleTest executable <prefix>_tests
#   <dir>/gui/*.cpp        -> static library <prefix>_gui    (Qt, only with DK_WITH_GUI)
#   <dir>/gui_tests/*.cpp  -> GoogleTest executable <prefix>_gui_tests with a QApplication main
# LIBS: what the non-Qt library links; GUI_LIBS: what the Qt library links besides it.
function(dk_module prefix)
    cmake_parse_arguments(M "" "" "LIBS;GUI_LIBS" ${ARGN})
    set(dir ${CMAKE_CURRENT_SOURCE_DIR})
    file(GLOB src CONFIGURE_DEPENDS ${dir}/src/*.cpp)
    file(GLOB tests CONFIGURE_DEPENDS ${dir}/tests/*.cpp)
    if(src)
        add_library(${prefix} STATIC ${src})
        target_include_directories(${prefix} PUBLIC ${dir}/src)
        target_link_libraries(${prefix} PUBLIC ${M_LIBS})
        if(tests)
            dk_add_gtest(${prefix}_tests SOURCES ${tests} LIBS ${prefix} GTest::gtest_main)
        endif()
    endif()
    if(DK_WITH_GUI)
        file(GLOB gui CONFIGURE_DEPENDS ${dir}/gui/*.cpp ${dir}/gui/*.h ${dir}/gui/*.qrc)
        file(GLOB gui_tests CONFIGURE_DEPENDS ${dir}/gui_tests/*.cpp)
        if(gui)
            add_library(${prefix}_gui STATIC ${gui})
            target_include_directories(${prefix}_gui PUBLIC ${dir}/gui)
            if(src)
                target_link_libraries(${prefix}_gui PUBLIC ${prefix})
            endif()
            target_link_libraries(${prefix}_gui PUBLIC ${M_LIBS} ${M_GUI_LIBS} Qt6::Widgets)
            if(gui_tests)
                dk_add_gtest(${prefix}_gui_tests SOURCES ${gui_tests} ${DK_QT_TEST_MAIN}
                             LIBS ${prefix}_gui Qt6::Test)
            endif()
        endif()
    endif()
endfunction()
set(DK_QT_TEST_MAIN ${CMAKE_SOURCE_DIR}/cmake/qt_test_main.cpp)

# dk_add_wm_test(<name> <target> <gtest filter> [SCREEN WxHxD]): the tests of a GoogleTest
# executable that the filter names, once more on a virtual X server with a window manager
# (windows as a user has them), on a screen of 1280 x 1024 or the one given. The server and the
# window manager take a moment to start, and under load the window manager answers slowly:
# hence the generous time limit.
function(dk_add_wm_test name target filter)
    cmake_parse_arguments(W "" "SCREEN" "" ${ARGN})
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/cmake/with_window_manager.sh $<TARGET_FILE:${target}>
                     --gtest_filter=${filter})
    set_tests_properties(${name} PROPERTIES TIMEOUT 900)
    if(W_SCREEN)
        set_tests_properties(${name} PROPERTIES ENVIRONMENT "DK_SCREEN=${W_SCREEN}")
    endif()
endfunction()
