// ByteString: construction, copies and comparison.
#include "namer/util/ByteString.h"

#include <string.h>

#include <new>

namespace {
// The shared terminator that every string without its own buffer points to, so Text() never
// returns null; it is never written or deleted.
const char EmptyText[1] = {0};
}

ByteString::ByteString() : text(EmptyText), owned(0), length(0) {}

ByteString::ByteString(const char* source)
    : text(EmptyText), owned(0), length(0) {
    if (source) {
        CopyBytes(source, static_cast<uint32_t>(strlen(source)));
    }
}

// The pointer is not checked; with size 0 nothing is read.
ByteString::ByteString(const uint8_t* bytes, uint32_t offset, uint32_t size)
    : text(EmptyText), owned(0), length(0) {
    CopyBytes(bytes + offset, size);
}

// The members start in the empty state so that operator= can call Clear, whose delete[] of a null
// owned does nothing.
ByteString::ByteString(const ByteString& other)
    : text(EmptyText), owned(0), length(0) {
    *this = other;
}

ByteString& ByteString::operator=(const ByteString& other) {
    // Without this guard, Clear would free other's buffer before it was copied.
    if (this == &other) {
        return *this;
    }
    Clear();
    if (other.owned) {
        CopyBytes(other.owned, other.length);
    } else {
        // Without an own buffer, text is EmptyText, so sharing the pointer copies no bytes.
        text = other.text;
        length = other.length;
    }
    return *this;
}

ByteString::~ByteString() { delete[] owned; }

bool ByteString::Equals(const ByteString& other) const {
    if (length == 0 && other.length == 0) {
        return true;
    }
    return strcmp(text, other.text) == 0;
}

// Makes an own buffer of size + 1 bytes; stays empty when it cannot (also
// when size + 1 does not fit in 32 bits).
void ByteString::CopyBytes(const void* bytes, uint32_t size) {
    // size + 1 would wrap to 0 here.
    if (size == UINT32_MAX) {
        return;
    }
    owned = new (std::nothrow) char[size + 1];
    // CopyBytes is only reached from an empty state, so a failed allocation leaves the string
    // empty.
    if (!owned) {
        return;
    }
    if (size > 0) memcpy(owned, bytes, size);  // an empty value may be null
    owned[size] = 0;
    text = owned;
    length = size;
}

void ByteString::Clear() {
    delete[] owned;
    owned = 0;
    text = EmptyText;
    length = 0;
}
