// The priorities the program's threads run at under load, as Windows reports them.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// tlhelp32.h needs the declarations of windows.h first.
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "core/engine/spammer.hpp"
#include "core/platform/fake/fake_injection.hpp"
#include "core/platform/fake/fake_windowing.hpp"
#include "core/platform/listeners.hpp"
#include "test_support.hpp"

using dravolin::test_support::wait_until;

namespace {

// Records the priority of the thread that presses.
class PriorityRecordingInjection : public dravolin::FakeInjection {
  public:
    explicit PriorityRecordingInjection(std::atomic<int>& priority) : _priority(priority) {}

    bool press(const dravolin::Key& key) override {
        // The pseudo handle from GetCurrentThread() stands for whichever thread makes the call, so
        // the value stored is that of the thread calling press(), not of the test. It is stored
        // before the call is passed on to the fake.
        _priority = GetThreadPriority(GetCurrentThread());
        return FakeInjection::press(key);
    }

  private:
    // Owned by the test, which declares it before the InputHandler holding this object, so it is
    // destroyed later.
    std::atomic<int>& _priority;
};

// How many threads of this process run at `priority` now.
int threads_at(int priority) {
    // With TH32CS_SNAPTHREAD the process id argument is ignored and the snapshot holds the threads
    // of the whole system, hence the owner check in the loop.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return -1;
    int count = 0;
    THREADENTRY32 entry{};
    // Thread32First fails unless dwSize is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
        HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ThreadID);
        // A thread may have ended since the snapshot was taken; it is left out of the count.
        if (thread == nullptr) continue;
        if (GetThreadPriority(thread) == priority) ++count;
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return count;
}

// Down and up go in one SendInput call, so no other input can come between them. The return type
// must be void because ASSERT_EQ returns from the function when it fails.
void send_key(WORD vk) {
    INPUT inputs[2] = {};
    for (int i = 0; i < 2; ++i) {
        inputs[i].type = INPUT_KEYBOARD;
        inputs[i].ki.wVk = vk;
        inputs[i].ki.dwFlags = i == 0 ? 0 : KEYEVENTF_KEYUP;
    }
    ASSERT_EQ(SendInput(2, inputs, sizeof(INPUT)), 2u);
}

TEST(ThreadPriorities, TheEngineWorkerPressesAtHighestPriority) {
    // GetThreadPriority returns this value only on failure, so here it means that no press has
    // happened yet, and the wait below ends on the first real priority.
    std::atomic<int> priority{THREAD_PRIORITY_ERROR_RETURN};
    dravolin::Humanizer humanizer;
    dravolin::InputHandler input(&humanizer,
                                 std::make_unique<PriorityRecordingInjection>(priority));
    dravolin::WindowFocusManager focus(std::make_unique<dravolin::FakeWindowing>());
    dravolin::Spammer spammer(&humanizer, &input, &focus);
    dravolin::SpammerConfig config;
    config.keys = dravolin::parse_listed_keys({"a"});
    config.pause_on_unfocus = false;
    spammer.set_config(config);
    spammer.start();
    ASSERT_TRUE(wait_until([&] { return priority != THREAD_PRIORITY_ERROR_RETURN; }));
    spammer.stop();
    EXPECT_EQ(priority, THREAD_PRIORITY_HIGHEST);
    // The caller's own thread is left as it was.
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}

TEST(ThreadPriorities, EachHookThreadIsTimeCriticalAndEachDispatchThreadHighest) {
    // Threads of the runtime or of Wine, if any run at these priorities.
    const int time_critical_before = threads_at(THREAD_PRIORITY_TIME_CRITICAL);
    // Later checks compare with these baselines: with 1 thread at highest before, 3 are expected
    // while both listeners run and 1 after they stop.
    const int highest_before = threads_at(THREAD_PRIORITY_HIGHEST);
    // The handler captures this by reference, so it is declared ahead of the listener that calls
    // it.
    std::atomic<int> dispatch_priority{THREAD_PRIORITY_ERROR_RETURN};
    auto keyboard = dravolin::platform_listener_factory().keyboard();
    ASSERT_TRUE(keyboard->start(
        dravolin::KeyboardHandlers{[&](const dravolin::ListenerKey&) {
                                       dispatch_priority = GetThreadPriority(GetCurrentThread());
                                   },
                                   {}}));
    auto mouse = dravolin::platform_listener_factory().mouse();
    ASSERT_TRUE(mouse->start(dravolin::MouseHandlers{}));
    // One hook thread and one dispatch thread per listener.
    EXPECT_EQ(threads_at(THREAD_PRIORITY_TIME_CRITICAL), time_critical_before + 2);
    // Counted without waiting, so start() may return only once its threads run at their final
    // priorities.
    EXPECT_EQ(threads_at(THREAD_PRIORITY_HIGHEST), highest_before + 2);

    send_key(VK_F9);
    ASSERT_TRUE(wait_until([&] { return dispatch_priority != THREAD_PRIORITY_ERROR_RETURN; }));
    EXPECT_EQ(dispatch_priority, THREAD_PRIORITY_HIGHEST);

    keyboard->stop();
    mouse->stop();
    // Also counted at once: stop() has to end both threads before it returns.
    EXPECT_EQ(threads_at(THREAD_PRIORITY_TIME_CRITICAL), time_critical_before);
    EXPECT_EQ(threads_at(THREAD_PRIORITY_HIGHEST), highest_before);
}

}  // namespace
