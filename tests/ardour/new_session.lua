-- Makes a new Ardour session with one stereo track, no input connected and the plug-in as its
-- insert, and saves it. With "signal", the "Ondalure Test Signal" script (test_signal.lua, in
-- the user's scripts folder) feeds the plug-in.
--
-- ardour7-lua new_session.lua <session folder> <name> <sample rate> <VST3|LV2> <plug-in name or URI> [signal]

local folder, name, rate, format, plugin, signal = arg[1], arg[2], tonumber (arg[3]), arg[4], arg[5], arg[6]

assert (create_session (folder, name, rate), "no session was made in " .. folder)

local track = Session:new_audio_track (2, 2, nil, 1, "Take", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
track:input ():disconnect_all (nil)

local insert = ARDOUR.LuaAPI.new_plugin (Session, plugin, ARDOUR.PluginType[format], "")
assert (not insert:isnil (), "Ardour knows no " .. format .. " plug-in " .. plugin)
assert (track:add_processor_by_index (insert, 0, nil, true) == 0, "the plug-in does not fit a stereo track")

if signal == "signal" then
	local source = ARDOUR.LuaAPI.new_luaproc (Session, "Ondalure Test Signal")
	assert (not source:isnil (), "Ardour finds no \"Ondalure Test Signal\" script")
	assert (track:add_processor_by_index (source, 0, nil, true) == 0, "the test signal does not fit the track")
end

Session:save_state ("", false, false, false, false, false)
print ("ondalure: saved")
