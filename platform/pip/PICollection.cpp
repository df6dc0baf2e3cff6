/*
 * Keeps process-wide named groups of owned objects in one mutex-guarded collection that is built
 * on first use. addToGroup finds or creates the group by name and refuses an object whose
 * className() matches one already in that group. groupElements copies out raw pointers under the
 * same lock. CollectionAdder names the object, adds it, and deletes it if it is refused.
 */
#include "PICollection.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct Group {
    PIString name;
    std::vector<std::unique_ptr<PIObject>> elements;
};

struct Collection {
    std::mutex mutex;
    std::vector<Group> groups;
};

// Built on first use, so that units of other libraries may add to it while they are loaded.
Collection& collection()
{
    static Collection c;
    return c;
}

} // namespace

bool PICollection::addToGroup(const PIString& group, PIObject* element)
{
    if (!element)
        return false;
    Collection& c = collection();
    std::lock_guard<std::mutex> guard(c.mutex);
    auto g = std::find_if(c.groups.begin(), c.groups.end(), [&](const Group& x) { return x.name == group; });
    if (g == c.groups.end()) {
        c.groups.push_back(Group{group, {}});
        // The iterator is taken again after push_back, because end() was the value it held before.
        g = c.groups.end() - 1;
    }
    // Objects are told apart only by their className() text, so two objects of one class cannot
    // share a group even if their names differ.
    for (const auto& e : g->elements)
        if (std::strcmp(e->className(), element->className()) == 0)
            return false;
    g->elements.emplace_back(element);
    return true;
}

std::vector<const PIObject*> PICollection::groupElements(const PIString& group)
{
    Collection& c = collection();
    std::lock_guard<std::mutex> guard(c.mutex);
    std::vector<const PIObject*> r;
    for (const Group& g : c.groups)
        if (g.name == group)
            for (const auto& e : g.elements)
                r.push_back(e.get());
    return r;
}

PICollection::CollectionAdder::CollectionAdder(const PIString& group, PIObject* element, const PIString& name)
{
    if (!element)
        return;
    if (!name.isEmpty())
        element->setName(name);
    if (!PICollection::addToGroup(group, element))
        delete element;
}
