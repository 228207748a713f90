# One set of warning flags for every target of the project.
add_library(ondalure_warnings INTERFACE)
target_compile_options(ondalure_warnings INTERFACE
    -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wno-missing-field-initializers)
