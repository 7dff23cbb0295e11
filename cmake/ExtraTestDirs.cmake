# ctest reads this file when it runs; each extra build tree's tests join this tree's run.
set(_include_file ${CMAKE_BINARY_DIR}/extra_test_dirs.cmake)
set(_content "")
foreach(_dir IN LISTS DRAVOLIN_EXTRA_TEST_DIRS)
    string(APPEND _content "if(EXISTS \"${_dir}/CTestTestfile.cmake\")\n  subdirs(\"${_dir}\")\nendif()\n")
endforeach()
file(WRITE ${_include_file} "${_content}")
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${_include_file})
