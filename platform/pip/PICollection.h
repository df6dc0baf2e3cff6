#pragma once

#include "PIObject.h"
#include "PIString.h"

#include <vector>

// Process-wide groups of objects, for instance the device prototypes from which devices are created by
// full path. A group holds at most one object of each class. The collection owns what it holds and
// deletes it when the process ends.
class PICollection {
public:
    // Takes element into group; false when the group already holds an object of its class (className()),
    // and the caller keeps element.
    static bool addToGroup(const PIString& group, PIObject* element);
    static std::vector<const PIObject*> groupElements(const PIString& group);

    // Adds, at its construction (usually a static object of a unit), a new object under a name; a
    // refused object is deleted.
    class CollectionAdder {
    public:
        CollectionAdder(const PIString& group, PIObject* element, const PIString& name = PIString());
    };

private:
    PICollection() = delete;
};
