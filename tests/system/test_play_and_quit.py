"""A game played on the real binary: Enter brings "READY!" beside the side
panel, then the ship steers left and fires, UFOs come down, the ship hunts one
down until the score passes the low hi-score planted in "hi.dat", and Q ends
the program with exit status 0 and the new best score in "hi.dat". Checked on
screen captures, the numbers read off the side panel with the game's own font
sheet."""
import threading
import time

from game import until
from screen import Screen

PLANTED_HI_SCORE = 50


def test_a_game_played_beats_the_hi_score(scene, screen, player, reader, geometry):
    g = geometry
    cell, panel_x = g["cell"], g["panel_x"]
    run = scene.workdir("play")
    (run / "hi.dat").write_text(str(PLANTED_HI_SCORE))
    game = scene.start(run, screen.display)
    you = player(game)
    assert you.started(), "the game showed no frame"

    # Enter, held until the game shows "READY!": 126 frames, yellow in its six
    # cells; nothing else of the play field; the side panel already drawn.
    message = (g["ready_x"], g["message_y"], 6 * cell, cell)
    ready = you.start_a_game(lambda: reader.count(screen.capture(), "yellow", *message) >= 100)
    assert ready, "no yellow READY! within 60 s of Enter"
    shown = screen.last
    field = reader.count(shown, "any", 0, 0, g["field_width"], g["screen_height"])
    assert field == reader.count(shown, "any", *message), "lit pixels in the field beside READY!"
    assert reader.count(shown, "purple", g["field_width"], 0, 2, g["screen_height"]) == \
        2 * g["screen_height"], "the divider is not purple all along"
    for label, colour, value_y in [("1UP", "red", g["score_y"]), ("Hi-score", "green", g["hi_score_y"]),
                                   ("Level", "yellow", g["level_y"])]:
        assert reader.count(shown, colour, panel_x, value_y - cell, len(label) * cell, cell) >= 50, \
            f"no {colour} '{label}' on the side panel"
    numbers = (panel_x, g["score_y"], g["screen_width"] - panel_x, g["level_y"] + cell - g["score_y"])
    assert reader.count(shown, "any", *numbers) >= 100, "no score, hi-score and level lines"
    assert reader.number(shown, panel_x, g["score_y"]) == 0
    assert reader.number(shown, panel_x, g["hi_score_y"]) == PLANTED_HI_SCORE

    # The ship enters where start-up puts it once the message is over, and
    # Left, held, moves it left until the screen shows it 64 pixels or more
    # from there. It may be lost meanwhile (-1); it comes back where it was lost.
    entered = until(lambda: reader.ship_x(screen.capture()) >= 0, 60, game)
    assert entered, "no ship on its row within 60 s of the message"
    assert reader.ship_x(screen.last) == g["ship_start_x"]
    screen.key_down("Left")
    moved = until(lambda: 0 <= reader.ship_x(screen.capture()) <= g["ship_start_x"] - 64, 60, game)
    screen.key_up("Left")
    assert moved, f"Left held for 60 s, the ship stands at x {reader.ship_x(screen.last)}"

    # Left Control, held, launches one shot: two beams.
    screen.key_down("Control_L")
    fired = until(lambda: reader.beams(screen.capture()), 60, game)
    screen.key_up("Control_L")
    assert fired, "no laser beams above the ship within 60 s of left Control"

    # A UFO comes down from the horizon about once a second at level 1.
    lower_half = (0, g["screen_height"] // 2, g["field_width"], g["screen_height"] // 2)
    assert until(lambda: reader.count(screen.capture(), "hull", *lower_half) >= 60, 60, game) and \
        reader.count(screen.last, "dome", *lower_half) >= 20, "no UFO in the field's lower half within 60 s"

    score = hunt(you, screen, reader, game, g)
    assert score > 0, f"no UFO shot within 240 s: the score on the panel reads {score}"

    # With the shots in flight spent, the panel's hi-score is the score to beat.
    assert until(lambda: not reader.beams(screen.capture()), 60, game), "a shot flies on for 60 s"
    best = reader.number(screen.last, panel_x, g["hi_score_y"])
    assert best > PLANTED_HI_SCORE and best % 100 == 0, \
        f"the panel's hi-score reads {best} after a hit, the file held {PLANTED_HI_SCORE}"

    assert you.hold_until_exit("q") == 0
    # Nothing but a caught claw (500 points) can score between the capture and Q.
    saved = (run / "hi.dat").read_text()
    assert saved.isdigit() and int(saved) >= best and (int(saved) - best) % 500 == 0, \
        f"hi.dat holds {saved!r}, expected the best score shown, {best}"


def hunt(you, screen, reader, game, g):
    """Steers the ship under the lowest UFO and fires until a hit puts a score
    on the panel; the score. At level 1 UFOs dive straight down, 2 pixels a
    frame. Each look at the screen can take long on a busy machine, so left
    Control is tapped on its own meanwhile, the hunt may take many UFOs, and a
    game lost on the way is started again; the time-out only catches a game
    that no longer plays."""
    hunted = threading.Event()

    def fire():
        trigger = Screen(screen.display)
        while not hunted.is_set() and game.alive():
            trigger.key_down("Control_L")
            time.sleep(0.05)
            trigger.key_up("Control_L")
            time.sleep(0.05)
        trigger.close()

    firing = threading.Thread(target=fire)
    firing.start()
    deadline = time.monotonic() + 240
    score = 0
    pixels_a_second = g["ship_step"] * g["frames_per_second"]
    try:
        while score <= 0 and time.monotonic() < deadline and game.alive():
            shown = screen.capture()
            if reader.count(shown, "purple", g["field_width"], 0, 2, g["screen_height"]) < g["screen_height"]:
                # No side panel: the game is over and the title pages show.
                you.start_a_game()
                continue
            score = reader.number(shown, g["panel_x"], g["score_y"])
            ship, ufo = reader.ship_x(shown), reader.lowest_ufo(shown)
            offset = ufo - (ship + g["box"] // 2)
            if ship >= 0 and ufo >= 0 and abs(offset) > 8:
                direction = "Right" if offset > 0 else "Left"
                screen.key_down(direction)
                time.sleep(abs(offset) / pixels_a_second)
                screen.key_up(direction)
            time.sleep(0.05)
    finally:
        hunted.set()
        firing.join()
    return score
