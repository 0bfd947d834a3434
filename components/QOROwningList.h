#pragma once
// An ordered list that owns its items. An item keeps its address while the list grows, so a
// caller may hold the reference that Add returns.
#include <cstddef>
#include <memory>
#include <vector>

template <typename T> class TQOROwningList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    // The item at a position from 0; std::out_of_range outside the list.
    T& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    // Appends a new item and returns it.
    T& Add() { return *items_.emplace_back(std::make_unique<T>()); }
    void Clear() { items_.clear(); }

protected:
    std::vector<std::unique_ptr<T>> items_;
};
