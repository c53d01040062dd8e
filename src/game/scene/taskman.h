// The task manager: timed work on sprites, sounds, counters and the view, scripted as
// queues of small tasks and run one step per tick.
#pragma once

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "cvutil/cvu_lifetoken.h"

namespace cv {

class Task;
using TaskTest = bool (*)(Task&);
using TaskAction = void (*)(Task&);

enum TaskMode : uint32_t {
    kModeOnceIf = 1,
    kModeOnceUnless = 2,
    kModeWhile = 4,
    kModeUntil = 8,
    kModeWaitThen = 16,
};

// One task. Targets are checked before every use: a task whose target has gone
// finishes at once instead of stalling its queue.
class Task {
public:
    uint32_t Mode = 0;
    TaskTest Test = nullptr;
    TaskAction Action = nullptr;

    // Parameters of the kinds (the adjustable ones are public on purpose: a caller may
    // change a running task's speed).
    float X = 0, Y = 0, Speed = 0;
    int32_t Count = 0;
    int32_t Amount = 0;
    int16_t Step = 0, TargetValue = 0;
    int32_t Volume = 0, Pitch = -1;
    bool Loop = false;
    int32_t Animation = 0, Delay = -1, PlayFlags = 0;
    std::string Path;

    // Targets: at most one is set. A counter's or a point's owner, when given, is
    // watched, so a task outliving its screen never writes into freed state.
    int32_t* Counter = nullptr;
    int16_t* Point = nullptr;
    std::weak_ptr<char> TargetOwner;
    bool TargetWatched = false;
    void* Object = nullptr;           // sprite, animated sprite or sample
    std::weak_ptr<char> ObjectWatch;  // expires when the object is destroyed
    bool ObjectWatched = false;

    // True when the target the task was made for no longer exists.
    bool TargetGone() const;
    template <typename T>
    T* ObjectAs() const {
        return TargetGone() ? nullptr : static_cast<T*>(Object);
    }
    int16_t* LivePoint() const { return TargetGone() ? nullptr : Point; }
    int32_t* LiveCounter() const { return TargetGone() ? nullptr : Counter; }

    const LifeToken& Token() const { return token_; }

private:
    friend class TaskManager;
    bool (*runner_)(Task&) = nullptr;
    LifeToken token_;
};

// A handle on a queued task that empties when the task has finished and been deleted.
using TaskRef = Watched<Task>;
inline TaskRef RefOf(Task* t) {
    return t ? TaskRef(t, t->Token()) : TaskRef();
}

class TaskManager {
public:
    static constexpr int kQueues = 8;

    // Placement: 0 parallel list (front); 1..8 end of that queue, which becomes current;
    // -1 end of the current queue; -2 end of the first empty queue, which becomes
    // current. Returns the queued task, or null (the task is then deleted). When a -2
    // finds every queue busy, the -1 tasks that follow it are refused too, so that a
    // script never spills into another script's queue.
    Task* Add(std::unique_ptr<Task> task, int placement);
    // Puts a task at the front of sequential queue 1..8 (holding the task that was
    // running there until it has finished).
    Task* AddFront(std::unique_ptr<Task> task, int queue);

    // One step: the first task of each sequential queue 1 to 8, then every parallel task.
    void Run();
    // Deletes every task without running anything; the current queue number stays.
    void Clear();

    int CurrentQueue() const { return current_ + 1; }
    size_t QueueLength(int queue) const;
    size_t ParallelCount() const { return parallel_.size(); }
    size_t TaskCount() const;

private:
    static void ChooseRunner(Task& t);
    // Runs a task once; true when it has finished.
    static bool RunOnce(Task& t);

    std::array<std::list<std::unique_ptr<Task>>, kQueues> queues_;
    std::list<std::unique_ptr<Task>> parallel_;
    int current_ = 0;
    bool scriptRefused_ = false;
    uint64_t generation_ = 0;  // raised by Clear, so a Clear from inside Run is noticed
};

extern TaskManager Tasks;

// A counter that a script raises and a screen polls. Tasks watch it: once it is gone
// (its screen has been left), a task aimed at it finishes without touching it.
struct ScriptCounter {
    int32_t value = 0;
    LifeToken token;
};

// The kinds that need no engine object.
void TaskWait(int32_t ticks, int placement);
void TaskAddToCounter(ScriptCounter& counter, int32_t amount, int placement);
// A one-shot add-to-counter task, for screens that queue it themselves.
std::unique_ptr<Task> MakeCounterTask(ScriptCounter& counter, int32_t amount);
// A wait task (until its count is 0) that the caller places itself.
std::unique_ptr<Task> MakeWaitTask(int32_t ticks);
// Walks a 16-bit point (a text's position) to (x, y); owner, when given, is watched.
void TaskMovePoint(int16_t* point, const LifeToken* owner, float x, float y, float speed,
                   int placement);

class Sprite;
class AnimatedSprite;
class Sample;

// The kinds that work on engine objects. Each watches its object and does nothing (and
// finishes) once the object is gone. Those that return the task let the caller adjust
// it while it runs; keep a TaskRef to learn when it has finished.
Task* TaskMoveSprite(Sprite* sprite, float x, float y, float speed, int placement);
Task* TaskMoveView(float x, float y, float speed, int placement);
Task* TaskShowSprite(Sprite* sprite, bool visible, int placement);
// Fades the sprite's opacity by step a tick to the target (clamped to 0..255).
void TaskFadeSprite(Sprite* sprite, int16_t step, int16_t opacity, int placement);
Task* TaskPlaySample(Sample* sample, int volume, int pitch, bool loop, int placement);
void TaskStopSample(Sample* sample, int placement);
Task* TaskLoadMusic(const std::string& path, bool loop, int placement);
Task* TaskStartMusic(int placement);
void TaskPlayAnimation(AnimatedSprite* sprite, int animation, int delay, uint32_t playFlags,
                       int placement);

}  // namespace cv
