# Reuse compiled JUCE modules across build folders and checkouts when ccache is present.
find_program(ONDALURE_CCACHE ccache)
if(ONDALURE_CCACHE)
    get_filename_component(_ondalure_ccache_base "${CMAKE_SOURCE_DIR}/.." ABSOLUTE)
    set(_launcher "${CMAKE_COMMAND}" -E env
        "CCACHE_BASEDIR=${_ondalure_ccache_base}" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
        "${ONDALURE_CCACHE}")
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()
