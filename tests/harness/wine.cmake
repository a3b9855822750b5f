# Windows test programs run under wine64 in a session of our own (Xvfb, persistent wineserver,
# private prefix in the build tree), started and stopped as CTest fixtures.
set(VARDEX_WINE_STATE ${CMAKE_BINARY_DIR}/wine)
set(VARDEX_WINE_HARNESS ${PROJECT_SOURCE_DIR}/tests/harness/wine-harness)
# Test programs made after this point run through it when CTest starts them.
set(CMAKE_CROSSCOMPILING_EMULATOR ${VARDEX_WINE_HARNESS} run ${VARDEX_WINE_STATE})

add_test(NAME wine.start COMMAND ${VARDEX_WINE_HARNESS} start ${VARDEX_WINE_STATE})
add_test(NAME wine.stop COMMAND ${VARDEX_WINE_HARNESS} stop ${VARDEX_WINE_STATE})
set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine LABELS "win;e2e" TIMEOUT 180)
set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine LABELS "win;e2e" TIMEOUT 60)

# One CTest test per test program: a Wine process start costs more than a test case.
function(vardex_wine_test name label)
    add_test(NAME ${label}.${name} COMMAND ${name} ${ARGN})
    set_tests_properties(${label}.${name} PROPERTIES FIXTURES_REQUIRED wine LABELS ${label}
                                                     TIMEOUT 300 RESOURCE_LOCK wine-desktop)
endfunction()


# A test program linked with GoogleTest's main, and its one test:
#   vardex_wine_test_program(name label SOURCES ... [LIBRARIES ...] [DEPENDS ...] [DEFINITIONS ...])
# DEPENDS names the programs it starts, built before it; DEFINITIONS usually say where they are.
function(vardex_wine_test_program name label)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "SOURCES;LIBRARIES;DEPENDS;DEFINITIONS")
    if(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "vardex_wine_test_program(${name}): unknown arguments ${arg_UNPARSED_ARGUMENTS}")
    endif()
    add_executable(${name} ${arg_SOURCES})
    vardex_target(${name})
    target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} GTest::gtest_main)
    if(arg_DEPENDS)
        add_dependencies(${name} ${arg_DEPENDS})
    endif()
    if(arg_DEFINITIONS)
        target_compile_definitions(${name} PRIVATE ${arg_DEFINITIONS})
    endif()
    vardex_wine_test(${name} ${label})
endfunction()
