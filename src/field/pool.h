// The one rule for a full pool: a new object takes the first free record in
// index order, and there is none when every record is busy.
#pragma once

#include <cstddef>

// A record is free when it is not active; pools whose records have more states
// overload this.
template <typename Record>
bool isFree(const Record& record) {
    return !record.active;
}

template <typename Record, std::size_t Count>
Record* firstFree(Record (&pool)[Count]) {
    for (Record& record : pool) {
        if (isFree(record)) {
            return &record;
        }
    }
    return nullptr;
}
