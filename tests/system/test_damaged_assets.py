"""A few asset files of the real binary missing or damaged: start-up stops
with the file's error message, which names it, the directory and what to do,
and exit status 1, without a crash, and "hi.dat" is neither read nor written.
One case of each kind of file proves the real binary's message path; the unit
tests damage every file in every way."""
import os

import pytest

from game import check_failed_start, message_pattern, plant_hi_dat


def damage(how, path):
    if how == "missing":
        path.unlink()
    elif how == "cut":
        os.truncate(path, path.stat().st_size // 2)
    elif how == "garbage":
        # The same bytes every run: a counter through a small mixing step.
        x, garbage = 12345, bytearray()
        for _ in range(path.stat().st_size):
            x = (x * 1103 + 4721) % 65521
            garbage.append(x % 256)
        path.write_bytes(garbage)


def test_the_manifest_names_the_data(manifest, data_dir):
    assert manifest.files, "data/manifest.tsv names no asset file"
    assert [path for path, _ in manifest.files if not (data_dir / path).is_file()] == []


# Files damaged, each as (how, kind, first or last of the kind in loading
# order); start-up must stop with the message that names the first: a picture
# missing, a sound of garbage, the last font sheet cut short, and then the last
# sample and the first font sheet missing together, where the sample, loaded
# first, wins.
@pytest.mark.parametrize("damaged", [
    [("missing", "picture", 0)],
    [("garbage", "sound", 0)],
    [("cut", "font", -1)],
    [("missing", "sound", -1), ("missing", "font", 0)],
], ids=lambda damaged: " and ".join(f"{how} {'first' if k == 0 else 'last'} {kind}"
                                    for how, kind, k in damaged))
def test_names_the_first_damaged_file(scene, screen, manifest, facts, damaged):
    run = scene.workdir("run")
    for how, kind, k in damaged:
        damage(how, run / manifest.of_kind(kind)[k])
    plant_hi_dat(run)
    status = scene.start(run, screen.display).wait(60)

    how, kind, k = damaged[0]
    code = "15" if kind == "sound" else "40"
    problem = "missing" if how == "missing" else f"damaged_{'sound' if kind == 'sound' else 'picture'}"
    assert status is not None and status >= 0, f"the game hung or died of signal {status}"
    check_failed_start(scene, run, status, message_pattern(
        facts["unloadable"][code][problem], file=manifest.of_kind(kind)[k], dir=run))
