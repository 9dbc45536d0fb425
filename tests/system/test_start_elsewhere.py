"""The game started outside its data directory: start-up stops with exit
status 1 and a message box naming the first file it looked for, the directory
it looked in and what to do, and a "hi.dat" there is neither read nor written."""
import shutil

import pytest

from game import check_failed_start, message_pattern, plant_hi_dat


# An empty directory, and the data directory's parent, where the game's
# folders are one level down.
@pytest.mark.parametrize("place", ["empty", "parent"])
def test_names_the_first_file_and_the_directory(scene, screen, manifest, facts, place):
    run = scene.root / place
    run.mkdir()
    if place == "parent":
        shutil.copytree(scene.data_dir, run / "quasarkin")
    plant_hi_dat(run)
    status = scene.start(run, screen.display).wait(5)
    check_failed_start(scene, run, status, message_pattern(
        facts["unloadable"]["40"]["missing"], file=manifest.files[0][0], dir=run))
