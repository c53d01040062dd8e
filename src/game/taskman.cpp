#include "game/taskman.h"

#include <cmath>

namespace cv {

TaskManager Tasks;

bool Task::TargetGone() const {
    if (ObjectWatched && ObjectWatch.expired()) return true;
    if (PointWatched && PointOwner.expired()) return true;
    return false;
}

namespace {

bool RunOnceIf(Task& t) {
    if (t.Test(t) && t.Action) t.Action(t);
    return true;
}
bool RunOnceUnless(Task& t) {
    if (!t.Test(t) && t.Action) t.Action(t);
    return true;
}
bool RunWhile(Task& t) {
    if (!t.Test(t)) return true;
    if (t.Action) t.Action(t);
    return false;
}
bool RunUntil(Task& t) {
    if (t.Test(t)) return true;
    if (t.Action) t.Action(t);
    return false;
}
bool RunWaitThen(Task& t) {
    if (!t.Test(t)) return false;
    if (t.Action) t.Action(t);
    return true;
}

// Wait: until the count is 0, lowering it each tick; a negative count is already done.
bool WaitTest(Task& t) {
    return t.Count <= 0;
}
void WaitAction(Task& t) {
    --t.Count;
}

void CounterAction(Task& t) {
    if (t.Counter) *t.Counter += static_cast<int16_t>(t.Amount);
}

// One axis of a walk on 16-bit coordinates: a step that the cut toward zero would
// swallow still moves one unit, so the walk always arrives.
int16_t StepCoordinate(int16_t from, float target, float speed) {
    float diff = target - from;
    if (diff == 0) return from;
    float moved = from + (diff > 0 ? speed : -speed);
    int32_t next = static_cast<int32_t>(moved);  // cut toward zero
    if (next == from) next = from + (diff > 0 ? 1 : -1);
    if (next < INT16_MIN) next = INT16_MIN;
    if (next > INT16_MAX) next = INT16_MAX;
    return static_cast<int16_t>(next);
}

bool MovePointTest(Task& t) {
    int16_t* p = t.LivePoint();
    if (!p) return true;
    float speed = std::fabs(t.Speed);
    if (std::fabs(t.X - p[0]) < speed && std::fabs(t.Y - p[1]) < speed) {
        p[0] = static_cast<int16_t>(t.X);
        p[1] = static_cast<int16_t>(t.Y);
        return true;
    }
    return false;
}

void MovePointAction(Task& t) {
    int16_t* p = t.LivePoint();
    if (!p) return;
    float speed = std::fabs(t.Speed);
    p[0] = StepCoordinate(p[0], t.X, speed);
    p[1] = StepCoordinate(p[1], t.Y, speed);
}

}  // namespace

void TaskManager::ChooseRunner(Task& t) {
    t.runner_ = nullptr;
    if (!t.Test) return;
    if (t.Mode & kModeOnceIf)
        t.runner_ = RunOnceIf;
    else if (t.Mode & kModeOnceUnless)
        t.runner_ = RunOnceUnless;
    else if (t.Mode & kModeWhile)
        t.runner_ = RunWhile;
    else if (t.Mode & kModeUntil)
        t.runner_ = RunUntil;
    else if (t.Mode & kModeWaitThen)
        t.runner_ = RunWaitThen;
}

bool TaskManager::RunOnce(Task& t) {
    if (t.TargetGone()) return true;
    if (!t.runner_) {
        if (t.Action) t.Action(t);
        return true;
    }
    return t.runner_(t);
}

Task* TaskManager::Add(std::unique_ptr<Task> task, int placement) {
    if (!task) return nullptr;
    ChooseRunner(*task);
    Task* raw = task.get();
    if (placement == 0) {
        parallel_.push_front(std::move(task));
        return raw;
    }
    if (placement >= 1 && placement <= kQueues) {
        current_ = placement - 1;
        scriptRefused_ = false;
        queues_[static_cast<size_t>(current_)].push_back(std::move(task));
        return raw;
    }
    if (placement == -1) {
        if (scriptRefused_) return nullptr;
        queues_[static_cast<size_t>(current_)].push_back(std::move(task));
        return raw;
    }
    if (placement == -2) {
        for (int q = 0; q < kQueues; ++q) {
            if (queues_[static_cast<size_t>(q)].empty()) {
                current_ = q;
                scriptRefused_ = false;
                queues_[static_cast<size_t>(q)].push_back(std::move(task));
                return raw;
            }
        }
        scriptRefused_ = true;
        return nullptr;
    }
    return nullptr;
}

Task* TaskManager::AddFront(std::unique_ptr<Task> task, int queue) {
    if (!task || queue < 1 || queue > kQueues) return nullptr;
    ChooseRunner(*task);
    Task* raw = task.get();
    queues_[static_cast<size_t>(queue - 1)].push_front(std::move(task));
    return raw;
}

void TaskManager::Run() {
    const uint64_t generation = generation_;
    for (auto& queue : queues_) {
        if (queue.empty()) continue;
        Task* first = queue.front().get();
        bool finished = RunOnce(*first);
        if (generation != generation_) return;  // cleared by the task itself
        // The task may have queued others behind (or in front of) itself: find it again.
        if (finished) {
            for (auto it = queue.begin(); it != queue.end(); ++it)
                if (it->get() == first) {
                    queue.erase(it);
                    break;
                }
        }
    }
    for (auto it = parallel_.begin(); it != parallel_.end();) {
        bool finished = RunOnce(**it);
        if (generation != generation_) return;
        it = finished ? parallel_.erase(it) : std::next(it);
    }
}

void TaskManager::Clear() {
    ++generation_;
    for (auto& q : queues_) q.clear();
    parallel_.clear();
    scriptRefused_ = false;
}

size_t TaskManager::QueueLength(int queue) const {
    if (queue < 1 || queue > kQueues) return 0;
    return queues_[static_cast<size_t>(queue - 1)].size();
}

size_t TaskManager::TaskCount() const {
    size_t n = parallel_.size();
    for (const auto& q : queues_) n += q.size();
    return n;
}

std::unique_ptr<Task> MakeWaitTask(int32_t ticks) {
    auto t = std::make_unique<Task>();
    t->Mode = kModeUntil;
    t->Test = WaitTest;
    t->Action = WaitAction;
    t->Count = ticks;
    return t;
}

std::unique_ptr<Task> MakeCounterTask(int32_t* counter, int32_t amount) {
    auto t = std::make_unique<Task>();
    t->Action = CounterAction;
    t->Counter = counter;
    t->Amount = static_cast<int16_t>(amount);
    return t;
}

void TaskWait(int32_t ticks, int placement) {
    Tasks.Add(MakeWaitTask(ticks), placement);
}

void TaskAddToCounter(int32_t* counter, int32_t amount, int placement) {
    if (!counter) return;
    Tasks.Add(MakeCounterTask(counter, amount), placement);
}

void TaskMovePoint(int16_t* point, const LifeToken* owner, float x, float y, float speed,
                   int placement) {
    if (!point) return;
    auto t = std::make_unique<Task>();
    t->Mode = kModeUntil;
    t->Test = MovePointTest;
    t->Action = MovePointAction;
    t->Point = point;
    if (owner) {
        t->PointOwner = owner->Watch();
        t->PointWatched = true;
    }
    t->X = x;
    t->Y = y;
    t->Speed = speed;
    Tasks.Add(std::move(t), placement);
}

}  // namespace cv
