/*
 * Plays scripted steps over time (waits, moves, fades, sounds, counter changes), each a task made
 * of an action, an optional test and a mode. The helper functions at the end fill in a task and
 * hand it to the global manager, where its placement selects a numbered queue or the parallel
 * list. One call of Run is one tick: the front task of a queue gets one turn, then the parallel
 * tasks get theirs, and finished ones are removed. A task whose watched target has died ends
 * without acting. Add remembers the current queue between calls, so the order of the calls
 * matters.
 */
#include "game/scene/taskman.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cvdx/cvdx_sound.h"
#include "cvdx/cvdx_sprite.h"

namespace cv {

TaskManager Tasks;

// The two watches are independent: one covers the object itself, the other whatever owns the point
// or counter. A target set without a watch is never reported as gone, so its caller must keep it
// alive.
bool Task::TargetGone() const {
    if (ObjectWatched && ObjectWatch.expired()) return true;
    if (TargetWatched && TargetOwner.expired()) return true;
    return false;
}

namespace {

// Finished after one turn whether or not the action ran, so a failed test skips the step instead
// of holding up the queue.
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
// The test comes before the action, so a task that is already at its goal ends without acting, and
// the turn that finds the goal reached does no further step.
bool RunUntil(Task& t) {
    if (t.Test(t)) return true;
    if (t.Action) t.Action(t);
    return false;
}
// Acts in the same turn in which the test first holds, exactly once; until then it keeps its
// place.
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
    if (int32_t* c = t.LiveCounter()) *c += static_cast<int16_t>(t.Amount);
}

// One axis of a walk on 16-bit coordinates: a step that the cut toward zero would
// swallow still moves one unit, so the walk always arrives.
int16_t StepCoordinate(int16_t from, float target, float speed) {
    float diff = target - from;
    if (diff == 0) return from;
    float moved = from + (diff > 0 ? speed : -speed);
    int32_t next = static_cast<int32_t>(moved);  // cut toward zero
    // With speed 0.5, going from 10 to 20 gives 10.5, which is cut back to 10; this line makes it
    // 11.
    if (next == from) next = from + (diff > 0 ? 1 : -1);
    // Clamped before the narrowing cast, which would otherwise wrap a large step round to the
    // opposite sign.
    if (next < INT16_MIN) next = INT16_MIN;
    if (next > INT16_MAX) next = INT16_MAX;
    return static_cast<int16_t>(next);
}

bool MovePointTest(Task& t) {
    int16_t* p = t.LivePoint();
    if (!p) return true;
    float speed = std::fabs(t.Speed);
    // Strictly less than one step on both axes at once: at speed 4 a distance of 4 is still
    // walked, and the next turn finds the distance 0 and ends. The target is cut toward zero when
    // stored.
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

// Moving on float coordinates: each axis steps by speed toward its target on its own;
// the walk ends when both are within speed, landing exactly on the target.
bool WithinSpeed(float x, float y, const Task& t) {
    float speed = std::fabs(t.Speed);
    return std::fabs(t.X - x) < speed && std::fabs(t.Y - y) < speed;
}

float StepToward(float from, float target, float speed) {
    if (target > from) return from + speed;
    if (target < from) return from - speed;
    return from;
}

// The test does the landing and the action only steps. From x 10 to 20 at speed 4, with y already
// there, two turns give 14 and 18; the third finds 2 left, sets 20 and ends.
bool MoveSpriteTest(Task& t) {
    Sprite* s = t.ObjectAs<Sprite>();
    if (!s) return true;
    if (!WithinSpeed(s->x, s->y, t)) return false;
    s->x = t.X;
    s->y = t.Y;
    return true;
}

void MoveSpriteAction(Task& t) {
    Sprite* s = t.ObjectAs<Sprite>();
    if (!s) return;
    float speed = std::fabs(t.Speed);
    s->x = StepToward(s->x, t.X, speed);
    s->y = StepToward(s->y, t.Y, speed);
}

bool MoveViewTest(Task& t) {
    SpriteManager& m = Sprites();
    if (!WithinSpeed(m.ViewX, m.ViewY, t)) return false;
    m.ViewX = t.X;
    m.ViewY = t.Y;
    return true;
}

void MoveViewAction(Task& t) {
    SpriteManager& m = Sprites();
    float speed = std::fabs(t.Speed);
    m.ViewX = StepToward(m.ViewX, t.X, speed);
    m.ViewY = StepToward(m.ViewY, t.Y, speed);
}

void ShowSpriteAction(Task& t) {
    if (Sprite* s = t.ObjectAs<Sprite>()) s->SetVisible(t.Amount != 0);
}

// A fade finishes on its target; a step of 0 could never get there and ends at once.
bool FadeTest(Task& t) {
    Sprite* s = t.ObjectAs<Sprite>();
    return !s || t.Step == 0 || s->opacity == t.TargetValue;
}

// From opacity 200 to 255 with step 20 or -20 the turns give 220, 240 and then 255, as the last
// gap of 15 fits in one step. The turn after that ends the task.
void FadeAction(Task& t) {
    Sprite* s = t.ObjectAs<Sprite>();
    if (!s) return;
    int current = s->opacity;
    int size = std::abs(static_cast<int>(t.Step));
    int gap = t.TargetValue - current;
    // Within one step it lands on the target; otherwise it steps toward the target, so
    // a step given with the wrong sign still ends instead of clamping for ever.
    int next = std::abs(gap) <= size ? static_cast<int>(t.TargetValue)
                                     : current + (gap > 0 ? size : -size);
    s->opacity = static_cast<uint8_t>(std::clamp(next, 0, 255));
}

void PlaySampleAction(Task& t) {
    if (Sample* s = t.ObjectAs<Sample>()) s->Play(t.Volume, t.Pitch, t.Loop);
}

void StopSampleAction(Task& t) {
    if (Sample* s = t.ObjectAs<Sample>()) s->Stop();
}

void LoadMusicAction(Task& t) {
    Audio().LoadTrack(t.Path, t.Loop);
}
void StartMusicAction(Task&) {
    Audio().PlayTrack();
}

void PlayAnimationAction(Task& t) {
    if (AnimatedSprite* s = t.ObjectAs<AnimatedSprite>())
        s->SetAnimation(t.Animation, t.Delay, t.PlayFlags);
}

// The object is stored untyped, so the action must read it back as the same type its helper passed
// in: a Sprite for moves and fades, an AnimatedSprite for animations. The token must belong to
// that same object.
std::unique_ptr<Task> Watching(void* object, const LifeToken& token) {
    auto t = std::make_unique<Task>();
    t->Object = object;
    t->ObjectWatch = token.Watch();
    t->ObjectWatched = true;
    return t;
}

}  // namespace

// Decided once, when the task is added, so changing Mode afterwards has no effect. When several
// mode bits are set, the first in this order wins. Without a test, or without a known bit, there
// is no runner and RunOnce just performs the action once.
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

// Returns true when the task is finished and can be removed. The target is checked before any test
// or action, so a dead target frees the queue for the next task.
bool TaskManager::RunOnce(Task& t) {
    if (t.TargetGone()) return true;
    if (!t.runner_) {
        if (t.Action) t.Action(t);
        return true;
    }
    return t.runner_(t);
}

// Takes ownership; the returned pointer is good only until the task finishes or the manager is
// cleared. Null means the task was not accepted and has been destroyed. Placement 0 is parallel, 1
// to kQueues a given queue, -1 the queue used last, -2 the first empty queue.
Task* TaskManager::Add(std::unique_ptr<Task> task, int placement) {
    if (!task) return nullptr;
    ChooseRunner(*task);
    Task* raw = task.get();
    if (placement == 0) {
        // At the front, so a task added by a running parallel task lies behind the loop in Run and
        // gets its first turn on the next tick.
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
        // After a -2 that found no empty queue, the -1 tasks that follow are dropped too.
        // Otherwise the rest of that script would be appended to an unrelated queue.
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

// Puts the task ahead of everything waiting, even the task now running, which resumes only after
// it. The current queue for later -1 placements stays as it was.
Task* TaskManager::AddFront(std::unique_ptr<Task> task, int queue) {
    if (!task || queue < 1 || queue > kQueues) return nullptr;
    ChooseRunner(*task);
    Task* raw = task.get();
    queues_[static_cast<size_t>(queue - 1)].push_front(std::move(task));
    return raw;
}

void TaskManager::Run() {
    // Clear changes this number. If an action calls it, the running task and the list positions
    // held here no longer exist, so Run must stop at once; tasks added after the clear wait for
    // the next tick.
    const uint64_t generation = generation_;
    for (auto& queue : queues_) {
        if (queue.empty()) continue;
        // One turn per queue and tick: when this task finishes, its successor starts on the next
        // tick, so even an instant task takes a tick of its own queue.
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

// The current queue is not reset, so a -1 placement after a clear still goes to the queue chosen
// last.
void TaskManager::Clear() {
    ++generation_;
    for (auto& q : queues_) q.clear();
    parallel_.clear();
    scriptRefused_ = false;
}

// Queues count from 1 here as in Add. A task still in progress is included in the length.
size_t TaskManager::QueueLength(int queue) const {
    if (queue < 1 || queue > kQueues) return 0;
    return queues_[static_cast<size_t>(queue - 1)].size();
}

size_t TaskManager::TaskCount() const {
    size_t n = parallel_.size();
    for (const auto& q : queues_) n += q.size();
    return n;
}

// A wait of 3 lowers the count on three turns and ends on the fourth, so the next task in the
// queue acts on the fifth. A wait of 0 still takes one turn.
std::unique_ptr<Task> MakeWaitTask(int32_t ticks) {
    auto t = std::make_unique<Task>();
    t->Mode = kModeUntil;
    t->Test = WaitTest;
    t->Action = WaitAction;
    t->Count = ticks;
    return t;
}

std::unique_ptr<Task> MakeCounterTask(ScriptCounter& counter, int32_t amount) {
    auto t = std::make_unique<Task>();
    t->Action = CounterAction;
    t->Counter = &counter.value;
    t->TargetOwner = counter.token.Watch();
    t->TargetWatched = true;
    // Only the low 16 bits count: 70000 would add 4464.
    t->Amount = static_cast<int16_t>(amount);
    return t;
}

void TaskWait(int32_t ticks, int placement) {
    Tasks.Add(MakeWaitTask(ticks), placement);
}

void TaskAddToCounter(ScriptCounter& counter, int32_t amount, int placement) {
    Tasks.Add(MakeCounterTask(counter, amount), placement);
}

// Without an owner nothing watches the point, so the memory behind it must outlive the task.
void TaskMovePoint(int16_t* point, const LifeToken* owner, float x, float y, float speed,
                   int placement) {
    if (!point) return;
    auto t = std::make_unique<Task>();
    t->Mode = kModeUntil;
    t->Test = MovePointTest;
    t->Action = MovePointAction;
    t->Point = point;
    if (owner) {
        t->TargetOwner = owner->Watch();
        t->TargetWatched = true;
    }
    t->X = x;
    t->Y = y;
    t->Speed = speed;
    Tasks.Add(std::move(t), placement);
}

Task* TaskMoveSprite(Sprite* sprite, float x, float y, float speed, int placement) {
    if (!sprite) return nullptr;
    auto t = Watching(sprite, sprite->Token());
    t->Mode = kModeUntil;
    t->Test = MoveSpriteTest;
    t->Action = MoveSpriteAction;
    t->X = x;
    t->Y = y;
    t->Speed = speed;
    return Tasks.Add(std::move(t), placement);
}

Task* TaskMoveView(float x, float y, float speed, int placement) {
    auto t = std::make_unique<Task>();
    t->Mode = kModeUntil;
    t->Test = MoveViewTest;
    t->Action = MoveViewAction;
    t->X = x;
    t->Y = y;
    t->Speed = speed;
    return Tasks.Add(std::move(t), placement);
}

Task* TaskShowSprite(Sprite* sprite, bool visible, int placement) {
    if (!sprite) return nullptr;
    auto t = Watching(sprite, sprite->Token());
    t->Action = ShowSpriteAction;
    t->Amount = visible ? 1 : 0;
    return Tasks.Add(std::move(t), placement);
}

void TaskFadeSprite(Sprite* sprite, int16_t step, int16_t opacity, int placement) {
    if (!sprite) return;
    auto t = Watching(sprite, sprite->Token());
    t->Mode = kModeUntil;
    t->Test = FadeTest;
    t->Action = FadeAction;
    t->Step = step;
    // Opacity is an 8-bit value, so a target outside 0 to 255 could never be equalled and the fade
    // would not end.
    t->TargetValue = static_cast<int16_t>(std::clamp<int>(opacity, 0, 255));
    Tasks.Add(std::move(t), placement);
}

Task* TaskPlaySample(Sample* sample, int volume, int pitch, bool loop, int placement) {
    if (!sample) return nullptr;
    auto t = Watching(sample, sample->Token());
    t->Action = PlaySampleAction;
    t->Volume = volume;
    t->Pitch = pitch;
    t->Loop = loop;
    return Tasks.Add(std::move(t), placement);
}

void TaskStopSample(Sample* sample, int placement) {
    if (!sample) return;
    auto t = Watching(sample, sample->Token());
    t->Action = StopSampleAction;
    Tasks.Add(std::move(t), placement);
}

Task* TaskLoadMusic(const std::string& path, bool loop, int placement) {
    auto t = std::make_unique<Task>();
    t->Action = LoadMusicAction;
    t->Path = path;
    t->Loop = loop;
    return Tasks.Add(std::move(t), placement);
}

// Carries neither path nor loop flag; those go with the load task, which therefore has to run
// first, for instance ahead of it in the same queue.
Task* TaskStartMusic(int placement) {
    auto t = std::make_unique<Task>();
    t->Action = StartMusicAction;
    return Tasks.Add(std::move(t), placement);
}

void TaskPlayAnimation(AnimatedSprite* sprite, int animation, int delay, uint32_t playFlags,
                       int placement) {
    if (!sprite) return;
    auto t = Watching(sprite, sprite->Token());
    t->Action = PlayAnimationAction;
    t->Animation = animation;
    t->Delay = delay;
    t->PlayFlags = playFlags;
    Tasks.Add(std::move(t), placement);
}

}  // namespace cv
