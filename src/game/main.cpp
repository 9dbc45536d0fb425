#include <allegro.h>

#include "game/program.h"

int main() {
    return runProgram();
}
END_OF_MAIN()
