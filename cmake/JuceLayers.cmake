# JUCE's modules compiled once, in two static libraries that follow the code's layers:
#   ondalure_juce_headless  the modules without a GUI: what the engine, the local service and the
#                           command-line tools link;
#   ondalure_juce_gui       the GUI modules (and the plug-in hosting that depends on them), on top.
# Debian's JUCE hands each module out as an INTERFACE target whose sources every linking target
# compiles again. Here each module's sources are taken into one of the two libraries and its
# target keeps only its headers, definitions and system libraries, so linking a module target
# compiles nothing.

set(ONDALURE_JUCE_HEADLESS_MODULES
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats
    juce_audio_devices juce_dsp juce_cryptography)
set(ONDALURE_JUCE_GUI_MODULES
    juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_utils)

# Each module's sources stay at hand in ONDALURE_JUCE_SOURCES_<module>, for a program that
# compiles JUCE in a configuration of its own (the test host).
macro(ondalure_take_module_sources library)
    foreach(module IN ITEMS ${ARGN})
        get_target_property(ONDALURE_JUCE_SOURCES_${module} ${module} INTERFACE_SOURCES)
        target_sources(${library} PRIVATE ${ONDALURE_JUCE_SOURCES_${module}})
        set_target_properties(${module} PROPERTIES INTERFACE_SOURCES "")
        target_link_libraries(${library} PUBLIC juce::${module})
    endforeach()
endmacro()

pkg_check_modules(ONDALURE_CURL REQUIRED IMPORTED_TARGET libcurl)
# FFTW: the engine behind juce::dsp::FFT (JUCE's own fallback engine is several times slower)
# and the double transforms of the WSOLA similarity search.
pkg_check_modules(ONDALURE_FFTW REQUIRED IMPORTED_TARGET GLOBAL fftw3 fftw3f)
# Debian's JUCE builds its codecs and image loaders against the system libraries.
pkg_check_modules(ONDALURE_AUDIO_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisenc vorbisfile ogg zlib)
pkg_check_modules(ONDALURE_IMAGE_CODECS REQUIRED IMPORTED_TARGET libpng libjpeg)

# The configuration every file that includes a JUCE header compiles with.
add_library(ondalure_juce_config INTERFACE)
target_compile_definitions(ondalure_juce_config INTERFACE
    JUCER_ENABLE_GPL_MODE=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_DSP_USE_STATIC_FFTW=1)
target_link_libraries(ondalure_juce_config INTERFACE juce::juce_recommended_config_flags)

add_library(ondalure_juce_headless STATIC)
ondalure_take_module_sources(ondalure_juce_headless ${ONDALURE_JUCE_HEADLESS_MODULES})
target_link_libraries(ondalure_juce_headless PUBLIC
    ondalure_juce_config PkgConfig::ONDALURE_CURL PkgConfig::ONDALURE_FFTW PkgConfig::ONDALURE_AUDIO_CODECS)

add_library(ondalure_juce_gui STATIC)
ondalure_take_module_sources(ondalure_juce_gui ${ONDALURE_JUCE_GUI_MODULES})
target_link_libraries(ondalure_juce_gui PUBLIC ondalure_juce_headless PkgConfig::ONDALURE_IMAGE_CODECS)
