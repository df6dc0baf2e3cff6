#pragma once

#include <map>

// Ordered map with the look-up helpers the system calls.
template <typename K, typename V>
class PIMap : public std::map<K, V> {
public:
    bool contains(const K& key) const { return this->find(key) != this->end(); }
    V value(const K& key, const V& fallback = V()) const
    {
        auto it = this->find(key);
        return it == this->end() ? fallback : it->second;
    }
};
