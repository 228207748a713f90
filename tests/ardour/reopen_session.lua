-- Opens a saved session, names every plug-in insert it holds (a plug-in Ardour could not load
-- is no insert) and saves the session again, with the state each plug-in gives now.
--
-- ardour7-lua reopen_session.lua <session folder> <name>

local folder, name = arg[1], arg[2]

assert (load_session (folder, name), "the session in " .. folder .. " does not open")

for route in Session:get_routes ():iter () do
	local i = 0
	while true do
		local processor = route:nth_plugin (i)
		if processor:isnil () then break end
		local plugin = processor:to_insert ():plugin (0)
		print (string.format ("ondalure: insert %s on %s, active %s", plugin:name (), route:name (),
		                      tostring (processor:active ())))
		i = i + 1
	end
end

Session:save_state ("", false, false, false, false, false)
print ("ondalure: saved")
