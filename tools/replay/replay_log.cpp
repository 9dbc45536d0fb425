#include "replay_log.h"

#include <string>
#include <vector>

#include "game/game_state.h"
#include "headless.h"

namespace {

// Writes one line of JSON, keeping track of the commas.
struct JsonLine {
    std::FILE* out;
    bool first = true;

    void separate() {
        if (!first) {
            std::fputc(',', out);
        }
        first = false;
    }
    void key(const char* name) {
        separate();
        std::fprintf(out, "\"%s\":", name);
        first = true;  // the value follows without a comma
    }
    void open(char bracket) {
        separate();
        std::fputc(bracket, out);
        first = true;
    }
    void close(char bracket) {
        std::fputc(bracket, out);
        first = false;
    }
    void value(int number) {
        separate();
        std::fprintf(out, "%d", number);
    }
    void value(long number) {
        separate();
        std::fprintf(out, "%ld", number);
    }
    void value(bool flag) {
        separate();
        std::fputs(flag ? "true" : "false", out);
    }
    void value(double number) {
        separate();
        std::fprintf(out, "%.17g", number);
    }
    void value(const char* text) {
        separate();
        std::fprintf(out, "\"%s\"", text);
    }
    template <typename Value>
    void field(const char* name, Value v) {
        key(name);
        value(v);
    }
};

const char* modeName(FrameKind kind) {
    switch (kind) {
        case FrameKind::attract:
            return "attract";
        case FrameKind::betweenLives:
            return "betweenLives";
        case FrameKind::play:
            return "play";
    }
    return "?";
}

void writeGameState(JsonLine& json) {
    json.field("running", game.running);
    json.field("tick", game.tick.load());
    json.field("attractMode", game.attractMode);
    json.field("attractCounter", game.attractCounter);
    json.field("messageCounter", game.messageCounter);
    json.field("level", game.level);
    json.field("ufosLeft", game.ufosLeft);
    json.field("ufosActive", game.ufosActive);
    json.field("waveEndTimer", game.waveEndTimer);
    json.field("bonus", game.bonus);
    json.field("bonusClock", game.bonusClock);
    json.field("nextLifeScore", game.nextLifeScore);
    json.field("hiScore", game.hiScore);
    json.field("fireLatch", game.fireLatch);
}

void writeStarship(JsonLine& json) {
    const Starship& ship = game.starship;
    json.key("starship");
    json.open('{');
    json.field("engineFrame", ship.engineFrame);
    json.field("x", ship.x);
    json.field("y", ship.y);
    json.field("lives", ship.lives);
    json.field("explosionTimer", ship.explosionTimer);
    json.field("score", ship.score);
    json.field("exploding", ship.exploding);
    json.close('}');

    json.key("shots");
    json.open('[');
    for (const LaserShot& shot : ship.shots) {
        json.open('{');
        json.field("x", shot.x);
        json.field("y", shot.y);
        json.field("active", shot.active);
        json.field("band", shot.band);
        json.close('}');
    }
    json.close(']');
}

void writeUfos(JsonLine& json) {
    json.key("ufos");
    json.open('[');
    for (const Ufo& ufo : game.ufos) {
        json.open('{');
        json.field("x", ufo.x);
        json.field("y", ufo.y);
        json.field("animFrame", ufo.animFrame);
        json.field("explosionFrame", ufo.explosionFrame);
        json.field("dx", ufo.dx);
        json.field("active", ufo.active);
        json.field("exploding", ufo.exploding);
        json.key("bullets");
        json.open('[');
        for (const UfoBullet& bullet : ufo.bullets) {
            json.open('{');
            json.field("x", bullet.x);
            json.field("y", bullet.y);
            json.field("vx", bullet.vx);
            json.field("vy", bullet.vy);
            json.field("fx", bullet.fx);
            json.field("fy", bullet.fy);
            json.field("active", bullet.active);
            json.close('}');
        }
        json.close(']');
        json.close('}');
    }
    json.close(']');
}

void writeClaws(JsonLine& json) {
    json.key("claws");
    json.open('[');
    for (const Claw& claw : game.claws) {
        json.open('{');
        json.field("x", claw.x);
        json.field("y", claw.y);
        json.field("active", claw.active);
        json.close('}');
    }
    json.close(']');
}

void writeBackdrop(JsonLine& json) {
    json.key("horizonLines");
    json.open('[');
    for (int y : game.horizonLines.y) {
        json.value(y);
    }
    json.close(']');

    const Starfield& stars = game.starfield;
    json.key("stars");
    json.open('[');
    for (int i = 0; i < kStarCount; ++i) {
        json.open('{');
        json.field("x", stars.x[i]);
        json.field("y", stars.y[i]);
        json.field("colour", stars.colour[i]);
        json.close('}');
    }
    json.close(']');
}

void writeNames(JsonLine& json, const char* name, const std::vector<std::string>& names) {
    json.key(name);
    json.open('[');
    for (const std::string& each : names) {
        json.value(each.c_str());
    }
    json.close(']');
}

}  // namespace

void writeFrameLog(std::FILE* log, long frame, FrameKind kind) {
    JsonLine json{log};
    json.open('{');
    json.field("frame", frame);
    json.field("mode", modeName(kind));
    writeGameState(json);
    writeStarship(json);
    writeUfos(json);
    writeClaws(json);
    writeBackdrop(json);
    writeNames(json, "sounds", headless::startedSamples());
    writeNames(json, "stopped", headless::stoppedSamples());
    json.close('}');
    std::fputc('\n', log);
}
