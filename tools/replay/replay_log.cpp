/*
 * Writes the state of one frame as a single JSON object on its own line: the frame number and
 * mode, the scalar fields of the global game, the starship, its shots, each UFO with its bullets,
 * the claws, the backdrop and the names of samples started and stopped. Tables of LoggedField pair
 * each JSON key with a pointer to member, and writeFields reads those members through the variant
 * and passes each value to JsonLine. JsonLine tracks when a comma is needed. Keys come out in
 * table order and pool entries in array order.
 */
#include "replay_log.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "field/claw.h"
#include "field/starship.h"
#include "field/ufo.h"
#include "headless.h"
#include "screens/backdrop.h"
#include "state/game_state.h"

namespace {

// Writes one line of JSON, keeping track of the commas.
struct JsonLine {
    std::FILE* out;
    // True when the next item opens an object or array or follows a key, so no comma goes before
    // it; any written item sets it false.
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
    // Setting first after the bracket keeps a comma off the first element, so open('{'),
    // field("a",1), field("b",2), close('}') gives {"a":1,"b":2}.
    void open(char bracket) {
        separate();
        std::fputc(bracket, out);
        first = true;
    }
    // No separate() here, so no comma goes before the bracket, and clearing first puts a comma
    // before the next sibling.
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
        // Seventeen significant digits are enough for the printed double to read back as the same
        // value.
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
        case FrameKind::paused:
            return "paused";
    }
    // Reached only for a value that matches none of the four cases.
    return "?";
}

// A field of a record as the log names it, in the order the log writes it.
template <typename Record>
struct LoggedField {
    const char* name;
    // The pointer type held in the variant decides which JsonLine::value overload the member's
    // value reaches.
    std::variant<int Record::*, bool Record::*, double Record::*, std::atomic<bool> Record::*>
        member;
};

const LoggedField<GameState> kGameFields[] = {
    {"running", &GameState::running},
    {"tick", &GameState::tick},
    {"attractMode", &GameState::attractMode},
    {"attractCounter", &GameState::attractCounter},
    {"messageCounter", &GameState::messageCounter},
    {"level", &GameState::level},
    {"ufosLeft", &GameState::ufosLeft},
    {"ufosActive", &GameState::ufosActive},
    {"waveEndTimer", &GameState::waveEndTimer},
    {"bonus", &GameState::bonus},
    {"bonusClock", &GameState::bonusClock},
    {"nextLifeScore", &GameState::nextLifeScore},
    {"hiScore", &GameState::hiScore},
    {"fireLatch", &GameState::fireLatch},
};
const LoggedField<Starship> kShipFields[] = {
    {"engineFrame", &Starship::engineFrame},
    {"x", &Starship::x},
    {"y", &Starship::y},
    {"lives", &Starship::lives},
    {"explosionTimer", &Starship::explosionTimer},
    {"score", &Starship::score},
    {"exploding", &Starship::exploding},
};
const LoggedField<LaserShot> kShotFields[] = {
    {"x", &LaserShot::x},
    {"y", &LaserShot::y},
    {"active", &LaserShot::active},
    {"band", &LaserShot::band},
};
// The bullets follow as a list of their own.
const LoggedField<Ufo> kUfoFields[] = {
    {"x", &Ufo::x},
    {"y", &Ufo::y},
    {"animFrame", &Ufo::animFrame},
    {"explosionFrame", &Ufo::explosionFrame},
    {"dx", &Ufo::dx},
    {"active", &Ufo::active},
    {"exploding", &Ufo::exploding},
};
const LoggedField<UfoBullet> kBulletFields[] = {
    {"x", &UfoBullet::x},           {"y", &UfoBullet::y},   {"vx", &UfoBullet::vx},
    {"vy", &UfoBullet::vy},         {"fx", &UfoBullet::fx}, {"fy", &UfoBullet::fy},
    {"active", &UfoBullet::active},
};
const LoggedField<Claw> kClawFields[] = {
    {"x", &Claw::x},
    {"y", &Claw::y},
    {"active", &Claw::active},
};

// Copies plain members for writing; std::atomic<bool> cannot be copied, so the non-template
// overload below, which overload resolution prefers, reads it with load().
template <typename Value>
Value loaded(const Value& value) {
    return value;
}
bool loaded(const std::atomic<bool>& flag) {
    return flag.load();
}

template <typename Record, std::size_t Count>
void writeFields(JsonLine& json, const Record& record, const LoggedField<Record> (&fields)[Count]) {
    for (const LoggedField<Record>& field : fields) {
        // std::visit calls the lambda with whichever pointer the variant holds, and record.*member
        // reads that field of this record.
        std::visit([&](auto member) { json.field(field.name, loaded(record.*member)); },
                   field.member);
    }
}

// "name":[{...},...]: one object of the fields for each record of a pool.
template <typename Record, std::size_t PoolSize, std::size_t Count>
void writePool(JsonLine& json, const char* name, const Record (&pool)[PoolSize],
               const LoggedField<Record> (&fields)[Count]) {
    json.key(name);
    json.open('[');
    for (const Record& record : pool) {
        json.open('{');
        writeFields(json, record, fields);
        json.close('}');
    }
    json.close(']');
}

void writeStarship(JsonLine& json) {
    json.key("starship");
    json.open('{');
    writeFields(json, game.starship, kShipFields);
    json.close('}');
    // The shots are a sibling key after the closed starship object, not nested inside it.
    writePool(json, "shots", game.starship.shots, kShotFields);
}

void writeUfos(JsonLine& json) {
    json.key("ufos");
    json.open('[');
    for (const Ufo& ufo : game.ufos) {
        json.open('{');
        writeFields(json, ufo, kUfoFields);
        // Unlike the starship's shots, each UFO's bullets are nested inside that UFO's own object,
        // after its fields.
        writePool(json, "bullets", ufo.bullets, kBulletFields);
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
    // Stars are kept as parallel arrays, so index i of x, y and colour together make one star
    // object.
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
    // The writer starts with first set, so the opening brace gets no comma.
    JsonLine json{log};
    json.open('{');
    json.field("frame", frame);
    json.field("mode", modeName(kind));
    writeFields(json, game, kGameFields);
    writeStarship(json);
    writeUfos(json);
    writePool(json, "claws", game.claws, kClawFields);
    writeBackdrop(json);
    // Both name lists are written from whatever the headless layer reports when this call runs.
    writeNames(json, "sounds", headless::startedSamples());
    writeNames(json, "stopped", headless::stoppedSamples());
    json.close('}');
    // The newline ends the object, so each frame takes exactly one line of the log.
    std::fputc('\n', log);
}
