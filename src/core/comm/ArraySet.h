// An ordered set of references (pointers or handles) without repeats, in the order they were
// added; items compare by identity.
#pragma once
#include <optional>
#include <vector>

namespace vendrix {

template <class T> class ArraySet {
  public:
    // The position (from 1) of x, or nothing.
    std::optional<size_t> indexOf(const T& x) const {
        for (size_t i = 0; i < items.size(); ++i)
            if (items[i] == x) return i + 1;
        return std::nullopt;
    }
    void add(const T& x) {
        if (!indexOf(x)) items.push_back(x);
    }
    void remove(const T& x) {
        if (auto i = indexOf(x)) items.erase(items.begin() + static_cast<long>(*i - 1));
    }
    // fn(item) for each position counted when the walk starts. When fn removes items, the later
    // calls get what now stands at their position, or an empty T{} past the end.
    template <class F> void forEach(F&& fn) {
        size_t n = items.size();
        for (size_t i = 0; i < n; ++i)
            fn(i < items.size() ? items[i] : T{});
    }
    size_t size() const { return items.size(); }

    std::vector<T> items;
};

} // namespace vendrix
