/*
 * Passes the arguments after the program's name to runProgram and returns its status.
 */
#include <allegro.h>

#include "game/program.h"

int main(int argc, char** argv) {
    return runProgram(argc - 1, argv + 1);
}
END_OF_MAIN()
