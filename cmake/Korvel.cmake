# korvel_add_test(NAME <target> SOURCES <files…> LIBS <targets…> [CORE_APP] [LAUNCHER <command…>])
# One GoogleTest binary; every test case becomes a CTest entry. Tests run
# headless in a private XDG tree so they never touch the user's files.
# CORE_APP runs the cases under a QCoreApplication instead of a
# QGuiApplication, for binaries that draw no text and open no windows;
# WIDGETS_APP under a QApplication, for windows and web views.
# LAUNCHER wraps every run of the binary (for example a private keyring).
function(korvel_add_test)
    if(NOT KORVEL_TESTS)
        return()
    endif()
    cmake_parse_arguments(T "CORE_APP;WIDGETS_APP" "NAME;TIMEOUT" "SOURCES;LIBS;ENVIRONMENT;LAUNCHER" ${ARGN})
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 120)
    endif()
    set(testmain korvel_testmain)
    if(T_CORE_APP)
        set(testmain korvel_testmain_core)
    elseif(T_WIDGETS_APP)
        set(testmain korvel_testmain_widgets)
    endif()
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock ${testmain})
    # Every case is a process of its own, and sanitized binaries carry over a
    # million relative relocations (mostly UBSan's check data): a position
    # dependent link spares the loader rewriting those pages at every start.
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_link_options(${T_NAME} PRIVATE -no-pie)
    endif()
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
