# Warnings apply to the project's own targets only, not to third-party code built alongside.
function(dravolin_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
    if(DRAVOLIN_WERROR)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
endfunction()
