// Walker: the one bounded walk of the wire code, over the records of a
// payload (RecordWalker.h) and over the entries of a list value
// (RecordValues.h).
//
// A step function reads one item at `pos`, never at or past `end`, moves
// `pos` forward by at least one byte, and tells whether it produced an
// item; an item cut short is either not produced or leaves `pos` at `end`.
// The walk ends at the end of the bytes and at the first step that
// produces nothing, so it always ends.  Allocates nothing.
#ifndef NAMER_WIRE_WALKER_H
#define NAMER_WIRE_WALKER_H

#include <stdint.h>

template <typename Item, bool (*ReadItem)(const uint8_t* data, uint32_t end,
                                          uint32_t& pos, Item& item)>
class Walker {
public:
    Walker(const uint8_t* data, uint32_t length)
        : data(data), end(length), pos(0) {}

    // The next item; false once the walk has ended.
    bool Next(Item& item) {
        if (pos >= end || !ReadItem(data, end, pos, item)) {
            pos = end;
            return false;
        }
        return true;
    }

private:
    const uint8_t* data;
    uint32_t end;
    uint32_t pos;
};

#endif
