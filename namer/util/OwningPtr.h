// OwningPtr: a pointer that knows whether it owns its object.
//
// While it owns a non-null object it deletes it (through the object's
// virtual destructor) when it lets go of it.  It starts owning, also when
// null.  Not copyable; ownership passes by TransferFrom or by a C++11 move.
#ifndef NAMER_UTIL_OWNINGPTR_H
#define NAMER_UTIL_OWNINGPTR_H

template <typename T>
class OwningPtr {
public:
    explicit OwningPtr(T* p = 0) : object(p), owns(1) {}

    // Takes the object and its ownership; the source is left null and
    // owning nothing.
    OwningPtr(OwningPtr&& source) : object(source.object), owns(source.owns) {
        source.object = 0;
    }

    // Like TransferFrom, but keeps the source's ownership flag and leaves
    // the source null.
    OwningPtr& operator=(OwningPtr&& source) {
        if (this != &source) {
            if (source.object != object) {
                DeleteOwned();
                owns = source.owns;
            } else {
                owns = owns || source.owns;
            }
            object = source.object;
            source.object = 0;
        }
        return *this;
    }

    OwningPtr(const OwningPtr&) = delete;
    OwningPtr& operator=(const OwningPtr&) = delete;

    ~OwningPtr() { DeleteOwned(); }

    // Owns p from now on; the previous object is deleted when it was owned
    // and differs from p.
    void Reset(T* p) {
        if (p != object) {
            DeleteOwned();
        }
        object = p;
        owns = 1;
    }

    // Gives up ownership and returns the object; the pointer stays in place.
    T* Release() {
        owns = 0;
        return object;
    }

    // Takes source's object and owns it: the previous object is deleted when
    // owned, and the source keeps the pointer but no longer deletes it.
    // When both already point to the same object nothing changes, and the
    // source keeps its ownership.
    void TransferFrom(OwningPtr& source) {
        if (source.object != object) {
            DeleteOwned();
            object = source.Release();
            owns = 1;
        }
    }

    T* Get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    bool Owns() const { return owns != 0; }

private:
    T* object;
    unsigned char owns;

    void DeleteOwned() {
        if (owns && object) {
            delete object;
        }
    }
};

#endif
