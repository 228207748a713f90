# JUCE writes an LV2 bundle's .ttl files with a helper that loads the built plug-in and creates
# it, and a created plug-in makes its instance folder in the user's data folder. This helper of
# the same name runs Debian's in a temporary home, so a build leaves nothing in the user's
# folders. (JUCE uses a target named juce_lv2_helper when there is one.)
set(ondalure_lv2_helper "${CMAKE_BINARY_DIR}/juce_lv2_helper_in_a_temporary_home.sh")
file(GENERATE OUTPUT "${ondalure_lv2_helper}"
     CONTENT "#!/bin/sh
home=$(mktemp -d) || exit 1
HOME=\"$home\" XDG_CONFIG_HOME=\"$home/.config\" XDG_DATA_HOME=\"$home/.local/share\" XDG_CACHE_HOME=\"$home/.cache\" \\
    DBUS_SESSION_BUS_ADDRESS= \"$<TARGET_FILE:juce::juce_lv2_helper>\" \"$@\"
status=$?
rm -rf \"$home\"
exit $status
"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
add_executable(juce_lv2_helper IMPORTED)
set_target_properties(juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${ondalure_lv2_helper}")
