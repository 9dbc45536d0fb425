/* The yardstick for the game's own cost, run by tools/measure/play.sh: a bare
 * program that shows a 640 x 480 16-bit frame the library's way, a blit to the
 * screen, 60 times a second, and sleeps on a semaphore between the timer's
 * ticks. Runs until it is sent SIGTERM.
 *   bare_frames [SLACK_NS]
 * SLACK_NS, when given, is the timer slack the library's threads inherit, as
 * the game gives its background thread. */
#include <allegro.h>
#include <semaphore.h>
#include <stdlib.h>
#include <sys/prctl.h>

static sem_t tick;

static void onTick(void) {
    sem_post(&tick);
}
END_OF_STATIC_FUNCTION(onTick)

int main(int argc, char** argv) {
    if (argc > 1) {
        prctl(PR_SET_TIMERSLACK, strtoul(argv[1], NULL, 10), 0, 0, 0);
    }
    sem_init(&tick, 0, 0);
    if (allegro_init() != 0 || install_timer() != 0) {
        return 1;
    }
    set_color_depth(16);
    if (set_gfx_mode(GFX_AUTODETECT_FULLSCREEN, 640, 480, 0, 0) != 0) {
        return 1;
    }
    BITMAP* frame = create_bitmap(640, 480);
    clear_to_color(frame, makecol(40, 80, 160));
    install_int_ex(onTick, BPS_TO_TIMER(60));
    for (;;) {
        sem_wait(&tick);
        acquire_screen();
        blit(frame, screen, 0, 0, 0, 0, 640, 480);
        release_screen();
    }
}
END_OF_MAIN()
