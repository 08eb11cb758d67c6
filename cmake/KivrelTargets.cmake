# Project-wide helpers for targets.

# Warnings on everywhere in our own code, and they are errors.
function(kivrel_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror)
  if(WIN32)
    # Sources are UTF-8 (Russian UI texts); narrow literals stay UTF-8 in the binary.
    target_compile_options(${target} PRIVATE -finput-charset=UTF-8 -fexec-charset=UTF-8)
    target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
                                                 _WIN32_WINNT=0x0601)
  endif()
endfunction()
