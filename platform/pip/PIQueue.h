#pragma once

#include <deque>
#include <utility>

// First in, first out.
template <typename T>
class PIQueue {
public:
    void enqueue(const T& value) { items.push_back(value); }
    void enqueue(T&& value) { items.push_back(std::move(value)); }
    // Takes the oldest value out; the queue must not be empty.
    T dequeue()
    {
        T value = std::move(items.front());
        items.pop_front();
        return value;
    }
    bool isEmpty() const { return items.empty(); }
    int size() const { return int(items.size()); }
    void clear() { items.clear(); }

private:
    std::deque<T> items;
};
