// A singly linked list of pointers it does not own, with insertion at the front and
// after a given node. Managers keep their members in these; owners free the members.
#pragma once

#include <cstddef>
#include <memory>

namespace cv {

template <typename T>
class PtrList {
public:
    struct Node {
        T* item = nullptr;
        Node* next = nullptr;
    };

    PtrList() = default;
    PtrList(const PtrList&) = delete;
    PtrList& operator=(const PtrList&) = delete;
    ~PtrList() { Clear(); }

    Node* PushFront(T* item) {
        Node* n = new Node{item, head_};
        head_ = n;
        ++count_;
        return n;
    }

    // Inserts after `after`; a null `after` inserts at the front.
    Node* InsertAfter(Node* after, T* item) {
        if (!after) return PushFront(item);
        Node* n = new Node{item, after->next};
        after->next = n;
        ++count_;
        return n;
    }

    // Unlinks the first node holding item; the item itself is not freed.
    bool Remove(T* item) {
        Node** link = &head_;
        while (*link) {
            if ((*link)->item == item) {
                Node* dead = *link;
                *link = dead->next;
                delete dead;
                --count_;
                return true;
            }
            link = &(*link)->next;
        }
        return false;
    }

    void Clear() {
        while (head_) {
            Node* n = head_;
            head_ = n->next;
            delete n;
        }
        count_ = 0;
    }

    Node* Head() const { return head_; }
    size_t Count() const { return count_; }
    bool Empty() const { return head_ == nullptr; }

    template <typename F>
    void ForEach(F&& f) const {
        for (Node* n = head_; n; n = n->next) f(n->item);
    }

private:
    Node* head_ = nullptr;
    size_t count_ = 0;
};

}  // namespace cv
