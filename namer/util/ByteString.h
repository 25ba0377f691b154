// ByteString: an owned byte string that always ends in a zero byte.
//
// The bytes may contain zeros: Length() is authoritative for the bytes, and
// the terminator only serves users that read Text() as a C string.  A string
// without a buffer of its own points to one shared, static empty text.
// Copies always copy the bytes.  When a copy cannot be allocated the string
// ends up empty.
#ifndef NAMER_UTIL_BYTESTRING_H
#define NAMER_UTIL_BYTESTRING_H

#include <stdint.h>

class ByteString {
public:
    ByteString();
    // Copies a zero-terminated text; null reads as the empty text.
    explicit ByteString(const char* text);
    // Copies `length` bytes from bytes + offset and adds a terminator.
    ByteString(const uint8_t* bytes, uint32_t offset, uint32_t length);
    ByteString(const ByteString& other);
    ByteString& operator=(const ByteString& other);
    ~ByteString();

    // Never null, always terminated.
    const char* Text() const { return text; }
    uint32_t Length() const { return length; }

    // Two empty strings are equal; otherwise the texts are compared as C
    // strings, byte by byte and case-sensitively, so bytes after an inner
    // zero take no part.
    bool Equals(const ByteString& other) const;

private:
    const char* text;
    char* owned;
    uint32_t length;

    void CopyBytes(const void* bytes, uint32_t size);
    void Clear();
};

#endif
