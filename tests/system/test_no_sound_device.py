"""Every sample present but no sound device to play them on: start-up stops
with the sound message, which says no device could be opened and why, and exit
status 1, and "hi.dat" is neither read nor written."""
from game import check_failed_start, message_pattern, plant_hi_dat


def test_says_no_sound_device_could_be_opened(scene, screen, facts):
    # A default device on a card that is not there: the library's sound fails
    # here as it does on a machine without a sound card, even where this one has one.
    scene.use_alsa("pcm.!default { type hw card 99 }")
    run = scene.workdir("run")
    plant_hi_dat(run)
    status = scene.start(run, screen.display).wait(60)
    # The reason is the library's own text, whatever its wording.
    check_failed_start(scene, run, status, message_pattern(facts["no_sound_device"]))
