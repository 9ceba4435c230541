# Our own code builds without warnings; generated code is compiled with -w where it is added.
function(zent_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
endfunction()
