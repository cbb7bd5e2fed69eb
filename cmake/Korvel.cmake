# korvel_add_test(NAME <target> SOURCES <files…> LIBS <targets…>)
# One GoogleTest binary; every test case becomes a CTest entry. Tests run
# headless in a private XDG tree so they never touch the user's files.
function(korvel_add_test)
    if(NOT KORVEL_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock korvel_testmain)
    set(home ${CMAKE_BINARY_DIR}/test-home/${T_NAME})
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES
            TIMEOUT ${T_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;KORVEL_TEST_HOME=${home};${T_ENVIRONMENT}")
endfunction()
