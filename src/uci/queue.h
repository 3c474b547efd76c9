// The two-entry first-in, first-out queue between the lexer, the scanner and
// their readers: each step adds at most one entry and the reader empties the
// queue before the next step.
#pragma once

#include <cstddef>
#include <utility>

namespace uci {

template <class T>
class PairQueue {
public:
    bool empty() const { return count_ == 0; }
    void push(T v) {
        slots_[(head_ + count_) % 2] = std::move(v);
        ++count_;
    }
    T pop() {
        T v = std::move(slots_[head_]);
        head_ = (head_ + 1) % 2;
        --count_;
        return v;
    }

private:
    T slots_[2];
    size_t head_ = 0;
    size_t count_ = 0;
};

}  // namespace uci
