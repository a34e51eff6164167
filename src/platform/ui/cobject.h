// The root of the framework's object classes: a virtual destructor, so an object is deleted
// through a pointer to its root.
#pragma once

class CObject {
public:
    CObject() = default;
    virtual ~CObject() = default;
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};
