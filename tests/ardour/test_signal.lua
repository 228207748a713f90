ardour {
	["type"]    = "dsp",
	name        = "Ondalure Test Signal",
	category    = "Utility",
	license     = "GPL",
	author      = "Ondalure",
	description = [[Writes a known signal over its input: on channel c at timeline sample n,
((n * 7919 + c * 104729) mod 65536) / 32768 - 1, a value that a float holds exactly.]]
}

function dsp_ioconfig ()
	return { { audio_in = -1, audio_out = -1 } }
end

function dsp_run (ins, outs, n_samples)
	local first = Session:transport_sample ()
	for c = 1, #outs do
		local out = outs[c]:array ()
		for i = 1, n_samples do
			out[i] = ((first + i - 1) * 7919 + c * 104729) % 65536 / 32768 - 1
		end
	end
end
