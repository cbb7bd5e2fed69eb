# korvel_add_test(NAME <target> SOURCES <files…> LIBS <targets…> [LAUNCHER <command…>])
# One GoogleTest binary; every test case becomes a CTest entry. Tests run
# headless in a private XDG tree so they never touch the user's files.
# LAUNCHER wraps every run of the binary (for example a private keyring).
function(korvel_add_test)
    if(NOT KORVEL_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LAUNCHER" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock korvel_testmain)
    # The variables reach the binary through `env` in front of it (and of any
    # LAUNCHER): a test's ENVIRONMENT property keeps only one variable once it
    # has passed through GoogleTest discovery.
    # Qt keeps some allocations until exit, so leak reports would only be noise.
    set(launcher env "QT_QPA_PLATFORM=offscreen" "ASAN_OPTIONS=detect_leaks=0"
        "UBSAN_OPTIONS=print_stacktrace=1" ${T_ENVIRONMENT} ${T_LAUNCHER})
    set_target_properties(${T_NAME} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    gtest_discover_tests(${T_NAME}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${T_TIMEOUT})
endfunction()
