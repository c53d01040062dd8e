// A growable array whose index is checked: an index outside it is logged as
// "dynarray out of range" and yields a harmless spare element.
#pragma once

#include <cstddef>
#include <vector>

#include "cvutil/cvu_log.h"

namespace cv {

template <typename T>
class DynArray {
public:
    size_t Size() const { return items_.size(); }
    void Push(const T& v) { items_.push_back(v); }
    void Insert(size_t at, const T& v) {
        if (at > items_.size()) at = items_.size();
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), v);
    }
    void Erase(size_t at) {
        if (at < items_.size()) items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void Clear() { items_.clear(); }

    T& operator[](size_t i) {
        if (i >= items_.size()) {
            LogMessage("dynarray out of range\n");
            spare_ = T();
            return spare_;
        }
        return items_[i];
    }
    const T& operator[](size_t i) const { return const_cast<DynArray*>(this)->operator[](i); }

    std::vector<T>& Raw() { return items_; }

private:
    std::vector<T> items_;
    T spare_{};
};

}  // namespace cv
