# Fails when an object of the given object folders was compiled from a header of a layer
# above the engine: the window's code, the processor, or a JUCE module with a GUI. Reads the
# compiler's dependency files (*.o.d), so it sees every header an object really included.
#   cmake -DOBJECT_DIRS="dir;dir" -P CheckIncludes.cmake

set(forbidden
    "/src/editor/"
    "/src/plugin/PluginProcessor.h"
    "/src/core/Palette.h"
    "/src/playback/WaveformDisplay.h"
    "/juce_graphics/"
    "/juce_gui_basics/"
    "/juce_gui_extra/"
    "/juce_audio_processors/"
    "/juce_audio_utils/")

set(checked 0)
set(failures "")

foreach(dir IN LISTS OBJECT_DIRS)
    file(GLOB_RECURSE depfiles "${dir}/*.o.d")

    foreach(depfile IN LISTS depfiles)
        math(EXPR checked "${checked} + 1")
        file(READ "${depfile}" deps)
        # Paths in a dependency file are relative to the build folder ("../../src/editor/...").
        string(REPLACE "../" "/" deps "${deps}")

        foreach(pattern IN LISTS forbidden)
            string(FIND "${deps}" "${pattern}" at)

            if(NOT at EQUAL -1)
                string(APPEND failures "\n  ${depfile} includes ${pattern}")
            endif()
        endforeach()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no dependency files under ${OBJECT_DIRS}: build first")
endif()

if(NOT failures STREQUAL "")
    message(FATAL_ERROR "the engine compiled headers of the layers above it:${failures}")
endif()

message(STATUS "${checked} objects of the engine include no window, processor or GUI header")
