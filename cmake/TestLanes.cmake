# Tests that own an X display (under Xvfb, or Wine's) run in lanes: one at a time within a lane,
# the lanes side by side on ctest's jobs. Each lane numbers its displays from a base of its own,
# so that two servers started at the same moment never take the same number, and each Wine lane
# has a prefix of its own, since the end of a Wine program stops its prefix's server.
#   x11       the native programs under Xvfb
#   wine      the Windows tests under Wine
#   wine_app  the window's whole test under Wine, which alone takes about as long as all the
#             other Windows tests together
set(DRAVOLIN_LANE_BASES x11 100 wine 200 wine_app 300)

# The Wine prefix of a lane, in this build tree.
function(dravolin_wine_prefix lane out)
    if(lane STREQUAL "wine")
        set(${out} ${CMAKE_BINARY_DIR}/wineprefix PARENT_SCOPE)
    else()
        set(${out} ${CMAKE_BINARY_DIR}/wineprefix-${lane} PARENT_SCOPE)
    endif()
endfunction()

# Puts `test` in `lane`. A test that would be sensitive to a busy neighbour's load runs alone.
function(dravolin_test_lane test lane)
    cmake_parse_arguments(PARSE_ARGV 2 _arg "ALONE" "" "")
    list(FIND DRAVOLIN_LANE_BASES ${lane} _index)
    if(_index LESS 0)
        message(FATAL_ERROR "no test lane ${lane}")
    endif()
    math(EXPR _index "${_index} + 1")
    list(GET DRAVOLIN_LANE_BASES ${_index} _base)
    set_property(TEST ${test} PROPERTY RESOURCE_LOCK ${lane})
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT DRAVOLIN_DISPLAY_BASE=${_base})
    if(_arg_ALONE)
        set_property(TEST ${test} PROPERTY RUN_SERIAL ON)
    endif()
endfunction()
