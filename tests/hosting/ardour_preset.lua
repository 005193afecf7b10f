-- Ardour, headless (ardour7-lua): a session with one stereo track, the plug-in on it, and
-- one of its factory presets chosen from Ardour's own preset list, as a user picks it in
-- the plug-in window or the mixer strip. Prints what was found and whether it loaded.
-- usage: ardour7-lua ardour_preset.lua SESSION_FOLDER VST3|LV2 "PRESET NAME"
local folder, kind, name = arg[1], arg[2], arg[3]

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:start (false)
local session = create_session (folder, "presets", 48000)
assert (session, "no session")

local track = Session:new_audio_track (2, 2, nil, 1, "Guitar", ARDOUR.PresentationInfo.max_order,
                                       ARDOUR.TrackMode.Normal, true):front ()
local pluginType = kind == "VST3" and ARDOUR.PluginType.VST3 or ARDOUR.PluginType.LV2
local insert = ARDOUR.LuaAPI.new_plugin (Session, "Hollowtide", pluginType, "")
assert (not insert:isnil (), "the plug-in was not found")
track:add_processor_by_index (insert, 0, nil, true)
local plugin = insert:to_insert ():plugin (0)

local preset = plugin:preset_by_label (name)
print ("FOUND", preset and preset.label or "nothing")
io.stdout:flush ()
print ("LOADED", preset and tostring (plugin:load_preset (preset)) or "nothing")
io.stdout:flush ()

close_session ()
print ("CLOSED")
